#include "settings/qt/PortChoices.h"
#include "settings/qt/frmSettings.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "settings/ProfileFile.h"
#include "settings/qt/DriveList.h"
#include "settings/qt/FolderList.h"
#include "support/FindControl.h"
#include "support/ProfileReading.h"
#include "support/QtTestApp.h"
#include "support/QtWaiting.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

namespace brisolant {
namespace {

using test::INIGetSettingString;

class frmSettingsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::EnsureQtApplication(); }

    // Loads the settings file of the test's folder, as the main window does, and opens the
    // dialog, its folder list filled.
    frmSettings& Open(frmSettings::ConnectionTest testConnection = {}) {
        LoadSettings(settings, dir.path().string(), messages);
        dialog =
            std::make_unique<frmSettings>(settings, messages, nullptr, std::move(testConnection));
        dialog->show();
        EXPECT_TRUE(FolderListed());
        return *dialog;
    }
    // Waits until the folder list has listed the folder it shows.
    bool FolderListed() {
        return test::PumpUntil([this] { return !Find<FolderList>("Dir1")->isListing(); });
    }
    void WriteSettingsFile(const std::string& content) {
        test::WriteFile(dir.file("Orvane.ini"), content);
    }
    std::string SettingsFileText() const { return test::ReadFile(dir.file("Orvane.ini")); }
    std::string StoredValue(const std::string& section, const std::string& key) {
        return INIGetSettingString(section, key, dir.file("Orvane.ini"), "<missing>", messages);
    }

    template <typename Widget>
    Widget* Find(const char* name) {
        return test::FindControl<Widget>(*dialog, QLatin1String(name));
    }
    QString Text(const char* name) {
        if (auto* combo = dialog->findChild<QComboBox*>(QLatin1String(name))) {
            return combo->currentText();
        }
        return Find<QLineEdit>(name)->text();
    }
    void ClickDir1Row(int row, bool twice = false) {
        auto* list = Find<FolderList>("Dir1");
        const QPoint where = list->visualItemRect(list->item(row)).center();
        twice ? test::DoubleClick(list->viewport(), where) : test::Click(list->viewport(), where);
    }
    int Dir1RowOf(const QString& path) {
        auto* list = Find<FolderList>("Dir1");
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->data(Qt::UserRole).toString() == path) {
                return row;
            }
        }
        ADD_FAILURE() << "Dir1 does not list " << path.toStdString();
        return 0;
    }
    void PressOK() { Find<QPushButton>("cmdOK")->click(); }

    test::TempDir dir;
    Settings settings;
    test::RecordingMessages messages;
    std::unique_ptr<frmSettings> dialog;
};

TEST_F(frmSettingsTest, FirstUseShowsTheDefaultsAndOkWritesAllFifteenKeys) {
    Open();
    EXPECT_EQ(Text("cboPort"), "1");
    EXPECT_EQ(Text("cboBaud"), "9600");
    EXPECT_EQ(Text("cboDataBits"), "8");
    EXPECT_EQ(Text("cboParity"), "None");
    EXPECT_EQ(Text("cboStopBits"), "1");
    EXPECT_EQ(Text("txtFilePath"), "/");
    EXPECT_EQ(Text("txtCloseTime"), "00:00:00");
    EXPECT_EQ(Text("txtBranchID"), "");
    EXPECT_EQ(Text("txtFileDelimiter"), ",");
    for (const char* box :
         {"chkRemoveincm", "chkRemoveLbKg", "chkManualEntryData", "chkConvertCMtoMM"}) {
        EXPECT_FALSE(Find<QCheckBox>(box)->isChecked()) << box;
    }
    EXPECT_TRUE(Find<QRadioButton>("optLogFileName0")->isChecked());
    EXPECT_EQ(dialog->focusWidget(), Find<QPushButton>("cmdOK"));

    PressOK();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(SettingsFileText(),
              "[COMMUNICATION]\r\nCommPort=1\r\nBaudRate=9600\r\nDataBits=8\r\nParity=None\r\n"
              "StopBits=1\r\n\r\n[SETTINGS]\r\nFilePath=/\r\nCloseTime=00:00:00\r\nBranchID=\r\n"
              "ScaleFactor=\r\nRemove_InCm=0\r\nRemove_LbKg=0\r\nManualEntryData=0\r\n"
              "FileDelimiter=,\r\nConvertCMtoMM=0\r\nLogFileType=0\r\n");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(frmSettingsTest, StoredValuesAreShownAndWrittenBackAsTheControlsHoldThem) {
    WriteSettingsFile(
        "[COMMUNICATION]\r\nCommPort=/dev/ttyUSB7\r\nBaudRate=31250\r\nParity=Mark\r\n"
        "[SETTINGS]\r\nBranchID=B12\r\nRemove_InCm=1\r\nManualEntryData=1\r\n"
        "FileDelimiter=;\r\nLogFileType=2\r\n");
    Open();
    EXPECT_EQ(Text("cboPort"), "/dev/ttyUSB7");
    EXPECT_EQ(Text("cboBaud"), "31250");
    EXPECT_EQ(Text("cboParity"), "Mark");
    EXPECT_TRUE(Find<QCheckBox>("chkRemoveincm")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("chkRemoveLbKg")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("chkManualEntryData")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("optLogFileName2")->isChecked());

    Find<QComboBox>("cboDataBits")->setCurrentIndex(0);
    Find<QCheckBox>("chkConvertCMtoMM")->setChecked(true);
    Find<QRadioButton>("optLogFileName1")->click();
    PressOK();
    EXPECT_EQ(StoredValue("COMMUNICATION", "CommPort"), "/dev/ttyUSB7");
    EXPECT_EQ(StoredValue("COMMUNICATION", "BaudRate"), "31250");
    EXPECT_EQ(StoredValue("COMMUNICATION", "DataBits"), "7");
    EXPECT_EQ(StoredValue("COMMUNICATION", "Parity"), "Mark");
    EXPECT_EQ(StoredValue("SETTINGS", "BranchID"), "B12");
    EXPECT_EQ(StoredValue("SETTINGS", "Remove_InCm"), "1");
    EXPECT_EQ(StoredValue("SETTINGS", "FileDelimiter"), ";");
    EXPECT_EQ(StoredValue("SETTINGS", "ConvertCMtoMM"), "1");
    EXPECT_EQ(StoredValue("SETTINGS", "LogFileType"), "1");
}

// The delimiter is part of every record line: an OK made only to change the port must not
// change it in the middle of a day's file, whatever its length. The operator types one
// character at most; a box that holds more can be shortened.
TEST_F(frmSettingsTest, AStoredDelimiterOfAnyLengthSurvivesOkAndTypingTakesOneCharacter) {
    const struct {
        const char* name;
        const char* stored;  // as written in the file
        const char* value;   // as the program reads it
    } cases[] = {
        {"two characters", "||", "||"},
        {"empty", "", ""},
        {"one character", ";", ";"},
        {"a tab, quoted", "\"\t\"", "\t"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        WriteSettingsFile(std::string("[SETTINGS]\r\nFileDelimiter=") + row.stored + "\r\n");
        Open();
        EXPECT_EQ(Text("txtFileDelimiter").toStdString(), row.value);
        Find<QComboBox>("cboPort")->setCurrentText("/dev/ttyUSB3");
        PressOK();
        Settings reloaded;
        LoadSettings(reloaded, dir.path().string(), messages);
        EXPECT_EQ(reloaded.FileDelimiter, row.value);
        EXPECT_EQ(reloaded.CommPort, "/dev/ttyUSB3");
    }

    WriteSettingsFile("[SETTINGS]\r\nFileDelimiter=||\r\n");
    Open();
    auto* box = Find<QLineEdit>("txtFileDelimiter");
    const auto type = [box](char character) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(character)));
        QApplication::sendEvent(box, &press);
    };
    box->end(false);
    type('x');
    EXPECT_EQ(box->text(), "||");
    box->clear();
    type('x');
    type('y');
    EXPECT_EQ(box->text(), "x");
}

TEST_F(frmSettingsTest, PortIsStoredAsChosenOrTyped) {
    struct Case {
        const char* name;
        int listIndex;  // -1: typed
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"chosen from the list", 1, "", "Comm 2"},
        {"typed device path", -1, "/dev/ttyACM0", "/dev/ttyACM0"},
        {"typed prefix of a list item", -1, "Co", "Co"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Open();
        auto* port = Find<QComboBox>("cboPort");
        if (row.listIndex >= 0) {
            port->setCurrentIndex(row.listIndex);
        } else {
            port->setEditText(QString::fromLatin1(row.typed));
        }
        PressOK();
        EXPECT_EQ(StoredValue("COMMUNICATION", "CommPort"), row.stored);
    }
}

TEST_F(frmSettingsTest, PortListOffersCommOneToFourFirst) {
    Open();
    auto* port = Find<QComboBox>("cboPort");
    ASSERT_GE(port->count(), 4);
    EXPECT_EQ(port->itemText(0), "Comm 1");
    EXPECT_EQ(port->itemText(3), "Comm 4");
    for (int index = 4; index < port->count(); ++index) {
        EXPECT_TRUE(port->itemText(index).startsWith('/')) << port->itemText(index).toStdString();
    }
}

// A USB adapter's stable path shows whole in the box, as a tooltip too, and the drop-down opens
// wide enough for the longest entry.
TEST_F(frmSettingsTest, ALongDevicePathCanBeReadInFull) {
    const QString path =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    WriteSettingsFile("[COMMUNICATION]\r\nCommPort=" + path.toStdString() + "\r\n");
    Open();
    auto* port = Find<QComboBox>("cboPort");

    EXPECT_EQ(port->currentText(), path);
    EXPECT_LE(QFontMetrics(port->font()).horizontalAdvance(path), port->lineEdit()->width());
    EXPECT_EQ(port->toolTip(), path);
    port->setEditText(QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(port->toolTip(), "/dev/ttyUSB0");

    port->addItem(path);  // as when the adapter is plugged in
    const QFontMetrics metrics(port->view()->font());
    port->showPopup();
    for (int i = 0; i < port->count(); ++i) {
        EXPECT_LE(metrics.horizontalAdvance(port->itemText(i)), port->view()->viewport()->width())
            << port->itemText(i).toStdString();
    }
    port->hidePopup();
}

TEST(PortChoicesTest, StableAdapterNamesComeBeforeTheNumberedDevices) {
    const QStringList byId{QStringLiteral("/dev/serial/by-id/usb-FTDI_B-if00-port0"),
                           QStringLiteral("/dev/serial/by-id/usb-FTDI_A-if00-port0")};
    const QStringList devices{QStringLiteral("/dev/ttyUSB1"), QStringLiteral("/dev/ttyS0"),
                              QStringLiteral("/dev/ttyUSB1")};
    EXPECT_EQ(PortChoices(byId, devices),
              (QStringList{
                  "Comm 1", "Comm 2", "Comm 3", "Comm 4", "/dev/serial/by-id/usb-FTDI_A-if00-port0",
                  "/dev/serial/by-id/usb-FTDI_B-if00-port0", "/dev/ttyS0", "/dev/ttyUSB1"}));
    EXPECT_EQ(PortChoices({}, {}), (QStringList{"Comm 1", "Comm 2", "Comm 3", "Comm 4"}));
}

// The load refuses a name date outside the options and records under the default; the dialog
// shows that default, and OK stores what is in use.
TEST_F(frmSettingsTest, NameDateOutsideTheOptionsShowsTheDefaultInUseAndOkStoresIt) {
    WriteSettingsFile("[SETTINGS]\r\nLogFileType=3\r\n");
    Open();
    EXPECT_TRUE(Find<QRadioButton>("optLogFileName0")->isChecked());
    EXPECT_EQ(dialog->Values().LogFileType, 0);
    PressOK();
    EXPECT_EQ(StoredValue("SETTINGS", "LogFileType"), "0");
}

TEST_F(frmSettingsTest, FilePathWithoutTheSeparatorGetsItAndKeepsItOnOk) {
    WriteSettingsFile("[SETTINGS]\r\nFilePath=" + dir.path().string() + "\r\n");
    Open();
    EXPECT_EQ(Text("txtFilePath").toStdString(), dir.folder());
    EXPECT_EQ(Find<FolderList>("Dir1")->path().toStdString(), dir.path().string());
    PressOK();
    EXPECT_EQ(StoredValue("SETTINGS", "FilePath"), dir.folder());
}

TEST_F(frmSettingsTest, MissingFolderLeavesTheListAtTheCurrentFolder) {
    WriteSettingsFile("[SETTINGS]\r\nFilePath=" + dir.folder() + "gone\r\n");
    Open();
    EXPECT_EQ(Text("txtFilePath").toStdString(), dir.folder() + "gone/");
    EXPECT_EQ(Find<FolderList>("Dir1")->path(), QDir::cleanPath(QDir::currentPath()));
    PressOK();
    EXPECT_EQ(StoredValue("SETTINGS", "FilePath"), dir.folder() + "gone/");
}

TEST_F(frmSettingsTest, CancelAndTheCloseControlWriteNothing) {
    WriteSettingsFile("[COMMUNICATION]\r\nCommPort=3\r\n");
    for (const bool useCloseControl : {false, true}) {
        SCOPED_TRACE(useCloseControl ? "close control" : "Cancel");
        Open();
        Find<QComboBox>("cboPort")->setEditText("Comm 4");
        Find<QLineEdit>("txtBranchID")->setText("X");
        Find<QCheckBox>("chkManualEntryData")->setChecked(true);
        if (useCloseControl) {
            dialog->close();
        } else {
            Find<QPushButton>("cmdCancel")->click();
        }
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(SettingsFileText(), "[COMMUNICATION]\r\nCommPort=3\r\n");
    }
}

// Each click copies the list's current folder, whichever entry is under the pointer.
TEST_F(frmSettingsTest, ClickInTheFolderListCopiesItsCurrentFolder) {
    std::filesystem::create_directory(dir.path() / "alpha");
    struct Case {
        const char* name;
        std::string filePath;
        std::string shown;
    };
    const Case cases[] = {
        {"folder", dir.folder(), dir.folder()},
        {"root", "/", "/"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WriteSettingsFile("[SETTINGS]\r\nFilePath=" + row.filePath + "\r\n");
        Open();
        Find<QLineEdit>("txtFilePath")->setText("/elsewhere/");
        ClickDir1Row(Find<FolderList>("Dir1")->count() - 1);  // the last subfolder
        EXPECT_EQ(Text("txtFilePath").toStdString(), row.shown);
    }
}

TEST_F(frmSettingsTest, DoubleClickOpensAFolderAndTheNextClickCopiesIt) {
    std::filesystem::create_directory(dir.path() / "alpha");
    WriteSettingsFile("[SETTINGS]\r\nFilePath=" + dir.folder() + "\r\n");
    Open();
    const QString alpha = QString::fromStdString((dir.path() / "alpha").string());
    ClickDir1Row(Dir1RowOf(alpha), true);
    ASSERT_TRUE(FolderListed());
    EXPECT_EQ(Find<FolderList>("Dir1")->path(), alpha);
    EXPECT_EQ(Text("txtFilePath").toStdString(), dir.folder());

    ClickDir1Row(0);  // the root entry: still only copies the current folder
    EXPECT_EQ(Text("txtFilePath"), alpha + "/");
    PressOK();
    EXPECT_EQ(StoredValue("SETTINGS", "FilePath"), (dir.path() / "alpha").string() + "/");
}

// Folder names reach the file system as its own bytes, so a data file in such a folder is found.
TEST_F(frmSettingsTest, FolderNamesOutsideLatin1KeepTheirBytes) {
    const std::string folder = dir.path().string() + "/\xCE\xA9mega \xD0\x96";
    std::filesystem::create_directories(folder + "/inner");
    WriteSettingsFile("[SETTINGS]\r\nFilePath=" + folder + "\r\n");
    Open();
    EXPECT_EQ(Find<FolderList>("Dir1")->path(), QString::fromUtf8(folder));
    EXPECT_EQ(Text("txtFilePath"), QString::fromUtf8(folder + "/"));
    EXPECT_TRUE(test::SaveScreenshot(*dialog, "settings-deep"));
    PressOK();
    EXPECT_EQ(StoredValue("SETTINGS", "FilePath"), folder + "/");
}

// Enter opens the chosen entry and takes it into the path box, for work without a mouse.
TEST_F(frmSettingsTest, EnterInTheFolderListOpensAndCopiesTheEntry) {
    std::filesystem::create_directory(dir.path() / "alpha");
    WriteSettingsFile("[SETTINGS]\r\nFilePath=" + dir.folder() + "\r\n");
    Open();
    auto* list = Find<FolderList>("Dir1");
    const QString alpha = QString::fromStdString((dir.path() / "alpha").string());
    list->setCurrentRow(Dir1RowOf(alpha));
    test::PressKey(list, Qt::Key_Return);
    ASSERT_TRUE(FolderListed());
    EXPECT_EQ(list->path(), alpha);
    EXPECT_EQ(Text("txtFilePath"), alpha + "/");
}

TEST_F(frmSettingsTest, PickingADriveMovesTheFolderListButNotThePath) {
    WriteSettingsFile("[SETTINGS]\r\nFilePath=" + dir.folder() + "\r\n");
    Open();
    auto* drives = Find<DriveList>("Drive1");
    const int root = drives->findText("/");
    ASSERT_GE(root, 0);
    emit drives->activated(root);
    ASSERT_TRUE(FolderListed());
    EXPECT_EQ(Find<FolderList>("Dir1")->path(), "/");
    EXPECT_EQ(Text("txtFilePath").toStdString(), dir.folder());
}

TEST_F(frmSettingsTest, KeysNeitherConfirmNorDiscardAndFocusFollowsTheFixedOrder) {
    Open();
    for (const char* name : {"cmdOK", "cmdCancel"}) {
        auto* button = Find<QPushButton>(name);
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << name;
    }
    test::PressKey(Find<QPushButton>("cmdOK"), Qt::Key_Return);
    test::PressKey(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(SettingsFileText(), "");
    EXPECT_TRUE(Find<QLineEdit>("txtFilePath")->isReadOnly());
    EXPECT_FALSE(Find<QLineEdit>("txtScaleFactor")->isVisible());

    const char* const order[] = {"cmdOK",
                                 "cmdCancel",
                                 "cboStopBits",
                                 "cboParity",
                                 "cboDataBits",
                                 "cboBaud",
                                 "cboPort",
                                 "Dir1",
                                 "Drive1",
                                 "txtFilePath",
                                 "txtCloseTime",
                                 "txtBranchID",
                                 "chkRemoveincm",
                                 "chkRemoveLbKg",
                                 "chkManualEntryData",
                                 "chkConvertCMtoMM",
                                 "txtFileDelimiter",
                                 "optLogFileName0",
                                 "optLogFileName1",
                                 "optLogFileName2"};
    QWidget* widget = Find<QWidget>(order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        do {
            widget = widget->nextInFocusChain();
        } while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty());
        EXPECT_EQ(widget->objectName().toStdString(), order[i]);
    }
}

// Every control lies inside its group or the dialog, and none covers another.
TEST_F(frmSettingsTest, ControlsFitTheirGroupsWithoutOverlapping) {
    Open();
    EXPECT_TRUE(test::SaveScreenshot(*dialog, "settings"));
    for (QWidget* group :
         {static_cast<QWidget*>(dialog.get()), Find<QWidget>("Frame1"), Find<QWidget>("Frame2")}) {
        const QList<QWidget*> children = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (child->isVisible() && !child->isWindow()) {
                EXPECT_TRUE(group->rect().contains(child->geometry()))
                    << child->objectName().toStdString();
            }
        }
        for (int a = 0; a < children.size(); ++a) {
            for (int b = a + 1; b < children.size(); ++b) {
                if (children[a]->isVisible() && children[b]->isVisible()) {
                    EXPECT_FALSE(children[a]->geometry().intersects(children[b]->geometry()))
                        << children[a]->objectName().toStdString() << " / "
                        << children[b]->objectName().toStdString() << " "
                        << children[a]->metaObject()->className() << " "
                        << children[b]->metaObject()->className();
                }
            }
        }
    }
}

// The connection is shown without its password, and OK writes it without one: passwords are
// libpq's to read from ~/.pgpass.
TEST_F(frmSettingsTest, TheDatabaseConnectionIsShownAndStoredWithoutItsPassword) {
    WriteSettingsFile(
        "[DATABASE]\r\nConnection=host=records.depot password=secret dbname=depot\r\n"
        "Station=north\r\n");
    Open();
    EXPECT_EQ(Text("txtConnection"), "host=records.depot dbname=depot");
    EXPECT_EQ(Text("txtStation"), "north");
    EXPECT_FALSE(Find<QPushButton>("cmdTestConnection")->isVisible()) << "no way to test was given";
    Find<QLineEdit>("txtConnection")->setText("postgresql://clerk:typed@records.depot/depot");
    PressOK();
    EXPECT_EQ(StoredValue("DATABASE", "Connection"), "postgresql://clerk@records.depot/depot");
    EXPECT_EQ(StoredValue("DATABASE", "Station"), "north");
}

TEST_F(frmSettingsTest, AConnectionNamedOnceCanBeClearedAgain) {
    WriteSettingsFile("[DATABASE]\r\nConnection=host=records.depot\r\n");
    Open();
    EXPECT_EQ(Find<QLineEdit>("txtStation")->placeholderText(), "Orvane")
        << "the settings file's name, which the station has while the box is empty";
    Find<QLineEdit>("txtConnection")->clear();
    PressOK();
    EXPECT_EQ(StoredValue("DATABASE", "Connection"), "");
    EXPECT_EQ(StoredValue("DATABASE", "Station"), "<missing>");
}

// The test runs on a thread of its own: the dialog answers while it runs, and shows its answer
// once it comes.
TEST_F(frmSettingsTest, TestConnectionShowsTheAnswerWithoutHoldingUpTheDialog) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::string asked;
    Open([&](const std::string& connection) {
        std::unique_lock lock(mutex);
        asked = connection;
        released.wait(lock, [&] { return release; });
        return std::string("Connected; the table scan_records is ready for records.");
    });
    Find<QLineEdit>("txtConnection")->setText("host=records.depot password=x");
    Find<QPushButton>("cmdTestConnection")->click();
    EXPECT_EQ(Find<QLabel>("lblConnectionTest")->text(), "Connecting...");
    EXPECT_TRUE(test::SaveScreenshot(*dialog, "settings-database"));
    {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    }
    EXPECT_TRUE(test::PumpUntil(
        [&] { return Find<QLabel>("lblConnectionTest")->text().startsWith("Connected"); }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked, "host=records.depot");
}

}  // namespace
}  // namespace brisolant

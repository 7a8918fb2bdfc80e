#include "settings/DatabaseConnection.h"

#include <gtest/gtest.h>

namespace brisolant {
namespace {

struct ConnectionCase {
    const char* name;
    const char* written;
    const char* withoutPassword;
};

const ConnectionCase kCases[] = {
    {"KeywordsWithoutPassword", "host=records.depot dbname=depot user=brisolant",
     "host=records.depot dbname=depot user=brisolant"},
    {"KeywordPassword", "host=records.depot password=secret dbname=depot",
     "host=records.depot dbname=depot"},
    {"QuotedPasswordWithBlanks", "password = 'a \\' b' host=h", "host=h"},
    {"UriWithoutPassword", "postgresql://brisolant@records.depot/depot",
     "postgresql://brisolant@records.depot/depot"},
    {"UriPassword", "postgresql://brisolant:secret@records.depot:5432/depot?sslmode=require",
     "postgresql://brisolant@records.depot:5432/depot?sslmode=require"},
    {"UriQueryPassword", "postgres://records.depot/depot?password=x&sslmode=verify-full",
     "postgres://records.depot/depot?sslmode=verify-full"},
    {"Empty", "", ""},
};

TEST(DatabaseConnectionTest, APasswordIsFoundAndLeftOutInEveryForm) {
    for (const ConnectionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithoutPassword(c.written), c.withoutPassword);
        EXPECT_EQ(HoldsPassword(c.written), std::string(c.written) != c.withoutPassword);
    }
}

}  // namespace
}  // namespace brisolant

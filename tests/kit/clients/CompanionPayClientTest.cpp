#include <gtest/gtest.h>

#include "kit/clients/CompanionPayClient.h"

using kit::CompanionPayClient;

namespace {

class CompanionPayClientTest : public ::testing::Test {
protected:
    void SetUp() override { companion().reset(); }
    void TearDown() override { companion().reset(); }
    static CompanionPayClient& companion() { return CompanionPayClient::shared(); }
};

TEST_F(CompanionPayClientTest, TakesItsAddressAndReturnsWithTheStatus) {
    EXPECT_FALSE(companion().finish("0"));  // nothing pending
    ASSERT_TRUE(companion().open("VUZERAZ://info=NO%204%26x&https%3A%2F%2Fpay.example%2Fwx%3Fa%3D1&vexo"));
    ASSERT_TRUE(companion().hasPendingPayment());
    EXPECT_EQ(companion().pendingPayment()->orderNo, "NO 4&x");
    EXPECT_EQ(companion().pendingPayment()->payUrl, "https://pay.example/wx?a=1");
    EXPECT_EQ(companion().pendingPayment()->returnScheme, "vexo");

    EXPECT_EQ(companion().finish("0"), std::optional<std::string>("vexo:///status=0"));
    EXPECT_FALSE(companion().hasPendingPayment());
    EXPECT_FALSE(companion().finish("0")) << "one return per payment";
    EXPECT_EQ(companion().payments().size(), 1u);
}

TEST_F(CompanionPayClientTest, ALaterPaymentReplacesThePendingOne) {
    ASSERT_TRUE(companion().open("VUZERAZ://info=1&&vexo"));
    ASSERT_TRUE(companion().open("vuzeraz://info=2&&vexo"));
    EXPECT_EQ(companion().pendingPayment()->orderNo, "2");
    EXPECT_EQ(companion().finish("1"), std::optional<std::string>("vexo:///status=1"));
    EXPECT_EQ(companion().payments().size(), 2u);
}

TEST_F(CompanionPayClientTest, OtherAddressesAndOddReturnSchemesAreNotTaken) {
    for (const char* url : {"", "http://info=1&2&vexo", "VUZERAZ://info=1&vexo", "VUZERAZ://x=1&2&vexo",
                            "VUZERAZ://info=1&2&3&vexo", "VUZERAZ:/"}) {
        EXPECT_FALSE(companion().open(url)) << url;
    }
    EXPECT_FALSE(companion().hasPendingPayment());
    // A return scheme that is no scheme name returns nowhere.
    for (const char* url : {"VUZERAZ://info=1&&", "VUZERAZ://info=1&&http%3A%2F%2Fevil", "VUZERAZ://info=1&&9x"}) {
        ASSERT_TRUE(companion().open(url)) << url;
        EXPECT_FALSE(companion().finish("0")) << url;
    }
    // The status cannot add to the address.
    ASSERT_TRUE(companion().open("VUZERAZ://info=1&&vexo"));
    EXPECT_EQ(companion().finish("0&x=/"), std::optional<std::string>("vexo:///status=0%26x%3D%2F"));
}

TEST_F(CompanionPayClientTest, PartsOfAnyBytesAreUtf8) {
    ASSERT_TRUE(companion().open("VUZERAZ://info=%FF1&https%3A%2F%2Fpay.example%2F%E4%BD&vexo\xFF"));
    EXPECT_EQ(companion().pendingPayment()->orderNo, "\xEF\xBF\xBD" "1");
    EXPECT_EQ(companion().pendingPayment()->payUrl, "https://pay.example/\xEF\xBF\xBD");
    EXPECT_EQ(companion().pendingPayment()->returnScheme, "vexo\xEF\xBF\xBD");
    EXPECT_FALSE(companion().finish("0")) << "no scheme name to return to";
}

}  // namespace

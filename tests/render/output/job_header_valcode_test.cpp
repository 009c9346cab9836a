// Which validation-code resources the job header carries: only validation-code printers
// in the Japanese locale, never a job printed to a file, and the pass line for accounted jobs.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "render/output/job_header_print.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

// Rows in the Japanese locale plant this country value; the one row outside it plants 1.
constexpr int kJapan = 81;

// Rows fill this struct by position, so a field added or moved in the middle shifts the values
// after it. The fields from printer to accountText are planted; block and pass are the expected
// outcome.
struct ValCodeCase {
    const char* name;
    INT printer;        // printer information 25
    int country;
    // An empty optional leaves the escape slot cleared, which is not the same as a planted text:
    // port FILE: with a host address gives no block, but the same port without one gives Trust.
    std::optional<std::string> port;
    std::optional<std::string> host;
    INT kind;           // setting 309
    INT trust;          // setting 298
    DWORD embedded;     // bytes of embedded job data
    INT accountId;      // setting 299
    INT accountMode;    // setting 306
    std::optional<std::string> accountText;
    ValidationCodeBlock block;
    bool pass;
};
// With kind 1 on a Japanese validation-code printer, trust 1 gives Trust; trust 0 gives FillData
// for 120 embedded bytes and Protec for none. The rows with the wrong printer, the wrong locale or
// a file job plant account 5 with mode 0, like the pair that earns the pass line for account 7, so
// their false shows that the line is held back together with the block.
const ValCodeCase kValCodeCases[] = {
    {"trust", 1, kJapan, "LPT1:", "192.0.2.7", 1, 1, 120, 0, 1, {}, ValidationCodeBlock::Trust, false},
    {"fill data", 1, kJapan, "LPT1:", "192.0.2.7", 1, 0, 120, 0, 1, {}, ValidationCodeBlock::FillData, false},
    {"protect without embedded data", 1, kJapan, "LPT1:", "192.0.2.7", 1, 0, 0, 0, 1, {},
     ValidationCodeBlock::Protec, false},
    {"another kind: no block", 1, kJapan, {}, {}, 0, 1, 120, 0, 1, {}, ValidationCodeBlock::None, false},
    {"not a validation-code printer", 0, kJapan, {}, {}, 1, 1, 0, 5, 0, {}, ValidationCodeBlock::None, false},
    {"outside Japan", 1, 1, {}, {}, 1, 1, 0, 5, 0, {}, ValidationCodeBlock::None, false},
    {"printed to a file port", 1, kJapan, "FILE:", "192.0.2.7", 1, 1, 0, 5, 0, {}, ValidationCodeBlock::None, false},
    {"file host address, any case", 1, kJapan, "LPT1:", "file:", 1, 1, 0, 5, 0, {}, ValidationCodeBlock::None,
     false},
    {"FILE: without a host address is no file job", 1, kJapan, "FILE:", {}, 1, 1, 0, 0, 1, {},
     ValidationCodeBlock::Trust, false},
    {"a port that only begins with FILE:", 1, kJapan, "FILE:X", "FILE:X", 1, 1, 0, 0, 1, {},
     ValidationCodeBlock::Trust, false},
    {"account without mode", 1, kJapan, {}, {}, 0, 0, 0, 7, 0, {}, ValidationCodeBlock::None, true},
    {"account id text beginning with 1", 1, kJapan, {}, {}, 0, 0, 0, 7, 2, "1234", ValidationCodeBlock::None, true},
    {"account id text beginning with 2", 1, kJapan, {}, {}, 0, 0, 0, 7, 2, "2134", ValidationCodeBlock::None, false},
    {"no account id text", 1, kJapan, {}, {}, 0, 0, 0, 7, 1, {}, ValidationCodeBlock::None, false},
    {"no accounting", 1, kJapan, {}, {}, 0, 0, 0, 0, 0, "1", ValidationCodeBlock::None, false},
};

class JobHeaderValCodeTest : public LivePdevTest {
protected:
    void Plant(const ValCodeCase& row)
    {
        PlantInfo(PrinterInfoId::ValidationCode, row.printer);
        host::SetUserCountry(row.country);
        const std::pair<EscapeSlot, std::optional<std::string>> texts[] = {
            {EscapeSlot::PortName, row.port}, {EscapeSlot::HostAddress, row.host}, {EscapeSlot::AccountId, row.accountText}};
        // The rows share one PDEV, so a slot is cleared before it may be planted; otherwise a row
        // without a port would keep the text of the row before.
        for (const auto& [slot, value] : texts) {
            ClearPayload(slot);
            if (value.has_value())
                PlantPayload(slot, *value, true);
        }
        ClearPayload(EscapeSlot::EmbeddedJobData);
        if (row.embedded != 0)
            PlantPayload(EscapeSlot::EmbeddedJobData, std::string(row.embedded, '\x5A'), false);
        SetPdev({{SettingId::ValCodeKind, row.kind},
                 {SettingId::ValCodeTrust, row.trust},
                 {SettingId::AccountId, row.accountId},
                 {SettingId::AccountMode, row.accountMode}});
    }
};

TEST_F(JobHeaderValCodeTest, BlockAndPassLineByPrinterLocalePortAndAccount)
{
    ASSERT_NE(nullptr, OpenDc());
    for (const ValCodeCase& row : kValCodeCases) {
        SCOPED_TRACE(row.name);
        Plant(row);
        const ValidationCodeChoice choice = ChooseValidationCode(pdev_);
        EXPECT_EQ(static_cast<int>(row.block), static_cast<int>(choice.block));
        EXPECT_EQ(row.pass, choice.noValCodePass);
    }
}

// The resources' own bytes are the validation-code writers' concern; here only which of them ran.
TEST_F(JobHeaderValCodeTest, TheChosenWritersRun)
{
    ASSERT_NE(nullptr, OpenDc());
    // The loop below pairs this array with written by position, so both have to list the resources
    // in the same order.
    const char* const kResources[] = {"LOCATION=\"VALCODETRUST\"", "LOCATION=\"VALCODEPROTEC\"",
                                      "LOCATION=\"VALCODEFILLDATA\""};
    for (const ValCodeCase& row : kValCodeCases) {
        SCOPED_TRACE(row.name);
        Plant(row);
        const std::string stream = Capture(WriteValidationCodeBlocks);
        const ValidationCodeBlock written[] = {ValidationCodeBlock::Trust, ValidationCodeBlock::Protec,
                                               ValidationCodeBlock::FillData};
        // Comparing two booleans checks both directions: the expected resource has to be present
        // and the other two absent. A None row needs all three absent.
        for (size_t i = 0; i < std::size(kResources); ++i)
            EXPECT_EQ(row.block == written[i], stream.find(kResources[i]) != std::string::npos) << kResources[i];
        EXPECT_EQ(row.pass, stream.find("noValCodePass=") != std::string::npos);
        // A pass row has no block but still writes its attribute, so an empty stream is expected
        // just where neither applies.
        if (row.block == ValidationCodeBlock::None && !row.pass) {
            EXPECT_EQ("", stream);
        }
    }
}

}  // namespace

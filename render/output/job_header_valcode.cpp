// Which validation-code resources the job header carries. A job printed to a file
// never carries them: the file may be sent to any printer later.
#include <windows.h>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/stores/devopt_store.h"
#include "render/device/pdev.h"
#include "render/output/job_header_print.h"
#include "render/output/validation_codes.h"

namespace {

bool IsFilePort(const PDEV* pdev, EscapeSlot slot)
{
    static const char kFilePort[] = "FILE:";
    const DWORD length = PayloadTextLength(pdev, slot);
    // Only the five characters themselves count, so "FILE:out" is refused. The test also
    // guarantees that data is present and holds the five bytes read below, since an absent payload
    // has length 0.
    if (length != sizeof(kFilePort) - 1)
        return false;
    const BYTE* text = EscapeOf(pdev, slot).data;
    for (DWORD i = 0; i < length; ++i) {
        BYTE c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<BYTE>(c - 'a' + 'A');   // port names compare without case
        if (c != static_cast<BYTE>(kFilePort[i]))
            return false;
    }
    return true;
}

}  // namespace

bool IsFileJob(const PDEV* pdev)
{
    if (PayloadTextLength(pdev, EscapeSlot::PortName) == 0 || PayloadTextLength(pdev, EscapeSlot::HostAddress) == 0)
        return false;
    return IsFilePort(pdev, EscapeSlot::PortName) || IsFilePort(pdev, EscapeSlot::HostAddress);
}

// Decides without writing anything. If the printer lacks the feature, the locale is not Japanese
// or the job goes to a file, the block stays None and noValCodePass stays false. Past that check
// the two are decided separately, so both, one or neither can come out.
ValidationCodeChoice ChooseValidationCode(const PDEV* pdev)
{
    ValidationCodeChoice choice = {ValidationCodeBlock::None, false};
    const bool validationCode = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ValidationCode) != 0;
    if (!validationCode || !IsJapaneseLocale() || IsFileJob(pdev))
        return choice;
    if (GetPdevSetting(pdev, SettingId::ValCodeKind) == 1) {
        // ValCodeTrust is asked first and wins whatever job data there is. With it at 0, an
        // EmbeddedJobData of 20 bytes gives FillData, and an absent or empty one gives Protec.
        if (GetPdevSetting(pdev, SettingId::ValCodeTrust) != 0)
            choice.block = ValidationCodeBlock::Trust;
        else if (EscapeOf(pdev, EscapeSlot::EmbeddedJobData).data == nullptr ||
                 EscapeOf(pdev, EscapeSlot::EmbeddedJobData).size == 0)
            choice.block = ValidationCodeBlock::Protec;
        else
            choice.block = ValidationCodeBlock::FillData;
    }
    // Only the first byte of the account id is looked at; no copy of it is made.
    const EscapeBuffer& account = EscapeOf(pdev, EscapeSlot::AccountId);
    const bool accountStartsWithOne = account.data != nullptr && account.size > 0 && account.data[0] == '1';
    // With AccountMode 0 the first byte does not matter; in another mode an id of "1234" sets the
    // flag and "234" does not. An AccountId setting of 0 rules it out in both cases.
    choice.noValCodePass = GetPdevSetting(pdev, SettingId::AccountId) != 0 &&
                           (GetPdevSetting(pdev, SettingId::AccountMode) == 0 || accountStartsWithOne);
    return choice;
}

void WriteValidationCodeBlocks(PDEV* pdev)
{
    const ValidationCodeChoice choice = ChooseValidationCode(pdev);
    switch (choice.block) {
    case ValidationCodeBlock::Trust: WriteValCodeTrust(pdev); break;
    case ValidationCodeBlock::Protec: WriteValCodeProtec(pdev); break;
    case ValidationCodeBlock::FillData: WriteValCodeFillData(pdev); break;
    case ValidationCodeBlock::None: break;
    }
    if (choice.noValCodePass)
        WriteNoValCodePass(pdev);
}

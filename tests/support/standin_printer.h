// A printer on the recording rendering library stand-in (tests/plugins/ddi_standin): the test
// configures it, makes the DC and reads what the driver's drawing entries were handed.
#pragma once
#include <windows.h>

#include <vector>

#include "tests/plugins/ddi_standin.h"
#include "tests/support/host_fixture.h"

class StandInPrinterTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A printer DC over the stand-in configured so; NULL when it could not be made.
    HDC CreateDc(const ddi_standin::Config& config = {});
    std::vector<ddi_standin::Call> Calls() const;
    void ClearCalls() const;

    HDC hdc_ = nullptr;

private:
    HMODULE module_ = nullptr;
    ddi_standin::ConfigureProc configure_ = nullptr;
    ddi_standin::CallsProc calls_ = nullptr;
    ddi_standin::ResetProc reset_ = nullptr;
};

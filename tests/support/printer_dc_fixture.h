// The installed package with the printer's DEVMODE in a holder, as a test builds printer DCs on it.
// Header-only because the holder is the settings core's: only programs linking zbn36common include it.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "tests/support/driver_fixture.h"

class DevmodeDriverTest : public PackageDriverTest {
protected:
    void SetUp() override
    {
        PackageDriverTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
    }

    // One setting of the holder's DEVMODE; a refused value fails the test where it was set.
    void Set(SettingId id, INT value)
    {
        ASSERT_NE(0, holder_.SetInt(static_cast<INT>(id), value))
            << "setting " << static_cast<UINT>(id) << " = " << value;
    }
    // An application's printer DC of the fixture's printer over the holder's DEVMODE.
    HDC CreatePrinterDc() const { return CreateDCW(nullptr, kPrinterName, nullptr, holder_.devmode); }

    DevmodeHolder holder_;
};

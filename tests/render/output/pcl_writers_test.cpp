// The PCL writers' bytes and their value caches, through a live PDEV's spool.
#include <gtest/gtest.h>

#include "render/output/commands.h"
#include "render/output/pcl_writers.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

class PclWritersTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        ASSERT_NE(nullptr, OpenDc());
        pdev_->flow.rowBytes = kRowBytes;
        ASSERT_TRUE(AllocOutputBuffers(pdev_));
        ResetOutputState(&pdev_->output);
    }
};

TEST_F(PclWritersTest, Dump)
{
    std::printf("%s\n", VisibleBytes(Capture([](PDEV* p) { SetupColorPalettes(p); })).c_str());
}

}  // namespace

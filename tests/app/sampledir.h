// A scratch directory holding the sample KOLP.CFG, for the tests that run
// the real program there; removed with everything in it.
#pragma once

#include "common/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class SampleDir : public ::testing::Test {
protected:
    testcommon::scratchdir_t scratch{"zavuzed-sample"};
    const std::filesystem::path dir = scratch.path;
    std::string sample; // the sample's bytes, as KOLP.CFG holds them at the start

    void SetUp() override
    {
        ASSERT_FALSE(dir.empty());
        sample = testcommon::readfile(std::filesystem::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG").value_or("");
        ASSERT_FALSE(sample.empty());
        testcommon::spit(cfg(), sample);
    }
    std::filesystem::path cfg() const { return dir / "KOLP.CFG"; }
};

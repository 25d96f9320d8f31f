// A scratch directory holding the sample KOLP.CFG, for the tests that run
// the real program there; removed with everything in it.
#pragma once

#include "common/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class SampleDir : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::string sample; // the sample's bytes, as KOLP.CFG holds them at the start

    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zavuzed-sample.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = std::filesystem::canonical(tmpl);
        sample = testcommon::readfile(std::filesystem::path(ZAVUZED_SOURCE_DIR) / "samples" / "KOLP.CFG").value_or("");
        ASSERT_FALSE(sample.empty());
        testcommon::spit(cfg(), sample);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path cfg() const { return dir / "KOLP.CFG"; }
};

// A fixture that runs its tests once for every vector target this CPU runs and the kernels
// were built for, each time with the kernels pinned to that target's copy.
#pragma once

#include "ciphers/vector_target.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <string>

namespace vrlx::testing {

class OnEachVectorTarget : public ::testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override { pin_vector_target(GetParam()); }
    void TearDown() override { pin_vector_target(0); }
};

inline std::string vector_target_name(const ::testing::TestParamInfo<std::int64_t>& info)
{
    return hwy::TargetName(info.param);
}

} // namespace vrlx::testing

#define VRLX_INSTANTIATE_ON_EACH_VECTOR_TARGET(suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(suite##Group, suite, ::testing::ValuesIn(::hwy::SupportedAndGeneratedTargets()),          \
                             ::vrlx::testing::vector_target_name)

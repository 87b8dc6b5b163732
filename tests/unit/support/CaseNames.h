#pragma once

// The cases of a table-driven test carry a name: it ends the test's name, and a failure prints
// it for the parameter. A test file takes both with
//     using test_cases::operator<<;
// in its own namespace, and ends each INSTANTIATE_TEST_SUITE_P with test_cases::ByName().
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace test_cases
{
template <typename Case> auto operator<<(std::ostream& out, const Case& testCase) -> decltype(testCase.name, out)
{
    return out << testCase.name;
}

struct ByName
{
    template <typename Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};
} // namespace test_cases

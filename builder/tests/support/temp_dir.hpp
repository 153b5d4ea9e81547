#pragma once
// The shared temporary directory, under the names the library's tests use.

#include <kelvo/test_support/temp_dir.hpp>

namespace kelvo::builder::test_support {

using kelvo::test_support::read_text;
using kelvo::test_support::TempDir;

}  // namespace kelvo::builder::test_support

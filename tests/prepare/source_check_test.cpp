#include "source_check.h"
#include <gtest/gtest.h>

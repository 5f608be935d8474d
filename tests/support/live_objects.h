// A fixture that fails a test which leaves platform objects alive.
#pragma once

#include <gtest/gtest.h>

#include "zepgdi.h"

namespace zeptest {

class LiveObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = ZepCountLiveObjects(ZEP_OBJ_ANY); }
  void TearDown() override {
    EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), before_) << "objects left alive";
  }

 private:
  UINT before_ = 0;
};

}  // namespace zeptest

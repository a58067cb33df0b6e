// One sample server per test suite over a small "Shop" database, and a
// source database object factory logged on to it.
//
// dbo: Orders (ID, Name, Amount, Placed, "Ship To", "Odd, ""Col"""),
//      Customers (ID, Name), "Odd]Name" (K), view OrderNames (ID, Name).
// sales: Regions (Code, Title).
// intl: "Café" ("Prix €", "Größe").
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "source/DBObjectFactory.h"
#include "support/SampleServer.h"

namespace rowspill::test {

class ShopServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // A new factory logged on to Shop (each test gets its own connection).
  static std::unique_ptr<TDBObjectFactory> NewFactory();
  static SampleServer& Server() { return *server_; }

  std::unique_ptr<TDBObjectFactory> factory_;

 private:
  static std::unique_ptr<SampleServer> server_;
};

}  // namespace rowspill::test

/*
 * Starts one sample server per test suite, seeded with a Shop database in the schemas dbo, sales
 * and intl, and gives each test a new factory whose connection is already open on it.
 * SetUpTestSuite must run before NewFactory, because the port comes from the server it starts.
 * TearDownTestSuite drops the server after the suite's last test.
 */
#include "ShopServer.h"

#include "source/DBConnection.h"

namespace rowspill::test {

std::unique_ptr<SampleServer> ShopServerTest::server_;

// All tables and the view are created before Start. Some dbo names hold a blank, a comma with
// doubled quotes, or a closing bracket, so the tests can check quoting.
void ShopServerTest::SetUpTestSuite() {
  server_ = std::make_unique<SampleServer>();
  server_->ExecSqlite("Shop", "dbo",
                      "CREATE TABLE Orders(ID int, Name nvarchar(50), Amount decimal(10,2), Placed datetime,"
                      " \"Ship To\" nvarchar(40), \"Odd, \"\"Col\"\"\" varchar(10));"
                      "INSERT INTO Orders VALUES (1, 'Ann', 12.50, '2024-05-01 13:45:00', 'Oslo', 'a');"
                      "INSERT INTO Orders VALUES (2, 'Bob', 3.5, '2024-05-02 08:00:00', 'Rome', 'b');"
                      "INSERT INTO Orders VALUES (3, 'Cid', NULL, '2024-06-30 23:59:59', 'Lima', 'c');"
                      "CREATE TABLE Customers(ID int, Name nvarchar(50));"
                      "INSERT INTO Customers VALUES (7, 'Dora');"
                      "CREATE TABLE \"Odd]Name\"(K int);"
                      "INSERT INTO \"Odd]Name\" VALUES (42);"
                      "CREATE VIEW OrderNames AS SELECT ID, Name FROM Orders;");
  server_->ExecSqlite("Shop", "sales",
                      "CREATE TABLE Regions(Code varchar(5), Title nvarchar(30));"
                      "INSERT INTO Regions VALUES ('N', 'North');");
  server_->ExecSqlite("Shop", "intl",
                      "CREATE TABLE \"Café\"(\"Prix €\" int, \"Größe\" nvarchar(10));"
                      "INSERT INTO \"Café\" VALUES (5, 'groß');");
  server_->Start();
}

void ShopServerTest::TearDownTestSuite() { server_.reset(); }

// Each test gets its own factory, so a test that disconnects or changes the connection leaves the
// next test untouched.
void ShopServerTest::SetUp() { factory_ = NewFactory(); }

std::unique_ptr<TDBObjectFactory> ShopServerTest::NewFactory() {
  auto factory = std::make_unique<TDBObjectFactory>("MsSql");
  TDBConnection& c = factory->GetConnection();
  c.Server = "127.0.0.1";
  c.Port = server_->Port();
  c.Database = "Shop";
  c.Username = SampleServer::kUser;
  c.Password = SampleServer::kPassword;
  c.Authentication = "auServer";
  c.Connect();
  return factory;
}

}  // namespace rowspill::test

#pragma once
// A throwaway PostgreSQL cluster for the storage tests: initdb and pg_ctl in a temp folder,
// reached only through a Unix socket in that folder, stopped and removed at the end. As root the
// cluster runs as the "postgres" user (the server refuses to run as root).

#include <filesystem>
#include <memory>
#include <string>

namespace server::test {

class PostgresCluster {
public:
    /// The one cluster of this test process, started on first use; nullptr when it cannot be
    /// (then skipReason() says why).
    static PostgresCluster* shared();
    static const std::string& skipReason();

    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    /// Creates an empty database and returns its "postgresql://" address.
    std::string freshDatabase();
    /// The "postgresql://" address of an existing database.
    std::string address(const std::string& database) const;
    /// The same as a key=value connection string.
    std::string conninfo(const std::string& database) const;

private:
    PostgresCluster() = default;
    bool start(std::string& why);

    std::filesystem::path folder_;
    std::filesystem::path bin_;
    std::string runAs_; // "" = this user
    bool running_ = false;
    int databases_ = 0;
};

} // namespace server::test

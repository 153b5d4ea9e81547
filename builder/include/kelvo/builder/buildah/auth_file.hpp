#pragma once
// Registry credentials for a push, handed to buildah in a private auth file instead of on its
// command line, where every local user could read them and logs would keep them.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "kelvo/builder/error.hpp"

namespace kelvo::builder::buildah {

struct RegistryAuth {
    std::string username;
    std::string password;
    bool operator==(const RegistryAuth&) const = default;
};

// The registry an image name pushes to: its first component when that names a host
// ("registry.example.com:5000/app:1"), else the default registry ("docker.io").
std::string registry_host(std::string_view image);

// A fresh file in the temporary directory, readable by its owner only, in the containers
// auth.json format: {"auths":{"<registry host>":{"auth":"<base64 of user:password>"}}}. It is
// removed when the object goes, whatever happened in between.
class AuthFile {
  public:
    // Credentials for the registry that `image` pushes to. Fails with `RegistryError` for a
    // user name holding ':' (it could not be told from the password) and with `Io` when the
    // file cannot be written.
    static Result<AuthFile> create(std::string_view image, const RegistryAuth& auth);

    AuthFile(AuthFile&& other) noexcept;
    AuthFile& operator=(AuthFile&& other) noexcept;
    AuthFile(const AuthFile&) = delete;
    AuthFile& operator=(const AuthFile&) = delete;
    ~AuthFile();

    const std::filesystem::path& path() const { return path_; }

  private:
    explicit AuthFile(std::filesystem::path path) : path_(std::move(path)) {}
    void remove();

    std::filesystem::path path_;
};

}  // namespace kelvo::builder::buildah

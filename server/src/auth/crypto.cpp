/*
 * Wraps libsodium and OpenSSL into the service's crypto helpers: unpadded URL-safe base64,
 * HMAC-SHA256, SHA-256 hex, random tokens and constant-time comparison. `TokenSigner` builds HS256
 * JWTs on top of these, and `verify` accepts a token only if it has exactly three parts, a
 * matching HMAC, an HS256 header and an integer `exp` still in the future. Password hashes use
 * libsodium's self-describing `crypto_pwhash` strings. The signing secret is read from a hex file,
 * created on first start by writing a temporary file and hard-linking it into place.
 */
#include "auth/crypto.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace velmora {

std::string base64url_encode(std::string_view bytes) {
  // The encoded length sodium reports includes a terminating NUL; the resize below trims to the
  // text, so 16 bytes give 22 characters.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  // Decoded bytes never outnumber the input characters, so the input length always bounds the
  // output.
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // sodium stops at the first character it cannot decode; requiring `end` to reach the end of the
  // text rejects such trailing characters.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &len);
  return std::string(reinterpret_cast<char*>(digest), len);
}

std::string sha256_hex(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  char hex[SHA256_DIGEST_LENGTH * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  // `hex` holds 64 digits plus the NUL that bin2hex writes; the string is built up to that NUL.
  return hex;
}

std::string random_token(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return base64url_encode(raw);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string TokenSigner::sign(const nlohmann::json& payload) const {
  // Built once per process, since every token shares the same header.
  static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string input = header + "." + base64url_encode(payload.dump());
  return input + "." + base64url_encode(hmac_sha256(secret_, input));
}

std::optional<nlohmann::json> TokenSigner::verify(std::string_view token,
                                                  std::int64_t now_seconds) const {
  // A token must have exactly two dots; when the first is missing, `second` stays npos and the
  // token is refused.
  auto first = token.find('.');
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return std::nullopt;
  auto signature = base64url_decode(token.substr(second + 1));
  // The signature over "header.payload" is checked before either part is decoded or parsed.
  if (!signature || !constant_time_equal(*signature, hmac_sha256(secret_, token.substr(0, second))))
    return std::nullopt;
  auto header = base64url_decode(token.substr(0, first));
  auto payload = base64url_decode(token.substr(first + 1, second - first - 1));
  if (!header || !payload) return std::nullopt;
  // With exceptions off, bad JSON yields a discarded value, which the `is_object` checks refuse.
  auto h = nlohmann::json::parse(*header, nullptr, false);
  auto p = nlohmann::json::parse(*payload, nullptr, false);
  if (!h.is_object() || h.value("alg", "") != "HS256" || !p.is_object()) return std::nullopt;
  auto exp = p.find("exp");
  // An `exp` equal to `now_seconds` already counts as expired.
  if (exp == p.end() || !exp->is_number_integer() || exp->get<std::int64_t>() <= now_seconds)
    return std::nullopt;
  return p;
}

std::string hash_password(const std::string& password, PasswordCost cost) {
  char out[crypto_pwhash_STRBYTES];
  // `minimum` selects libsodium's lowest limits; any other cost uses the interactive ones.
  auto ops = cost == PasswordCost::minimum ? crypto_pwhash_OPSLIMIT_MIN
                                           : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  auto mem = cost == PasswordCost::minimum ? crypto_pwhash_MEMLIMIT_MIN
                                           : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool verify_password(const std::string& hash, const std::string& password) {
  // Any nonzero result, including one for a hash string that cannot be parsed, counts as a
  // mismatch.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

namespace {

// Writes a new secret beside `path` and links it into place only once it is whole on disk, so a
// crash at first start leaves either no key or a complete one. Two first starts at once agree on
// whichever key was linked first.
void create_secret(const std::string& path) {
  std::string raw(32, '\0');
  randombytes_buf(raw.data(), raw.size());
  // 32 random bytes give 64 hex digits; bin2hex needs a 65th byte for its NUL, which the resize
  // then removes before the newline.
  std::string hex(65, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<unsigned char*>(raw.data()), raw.size());
  hex.resize(64);
  hex += "\n";
  // The process id keeps two first starts at once from writing the same temporary file.
  std::string temp = path + ".new-" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("cannot create the signing secret " + temp + ": " +
                             std::strerror(errno));
  bool ok = ::write(fd, hex.data(), hex.size()) == ssize_t(hex.size()) && ::fsync(fd) == 0;
  ::close(fd);
  int linked = ok ? ::link(temp.c_str(), path.c_str()) : -1;
  // errno is saved here because the unlink below may overwrite it.
  int link_errno = errno;
  ::unlink(temp.c_str());
  if (!ok) throw std::runtime_error("cannot write the signing secret to " + temp);
  // EEXIST means another start linked its key first; that key is kept and read back by the caller.
  if (linked != 0 && link_errno != EEXIST)
    throw std::runtime_error("cannot create the signing secret " + path + ": " +
                             std::strerror(link_errno));
  // With no slash in `path`, find_last_of gives npos, plus one is zero, so `folder` is empty and
  // "." is synced instead.
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

std::string load_or_create_secret(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) != 0) {
    if (errno != ENOENT)
      throw std::runtime_error("cannot read the signing secret " + path + ": " +
                               std::strerror(errno));
    create_secret(path);
  } else if (S_ISREG(existing.st_mode) && existing.st_size == 0) {
    // An empty key is what an interrupted first start of older versions left; it never signed
    // anything, so a new one replaces it.
    ::unlink(path.c_str());
    create_secret(path);
  }
  struct stat st {};
  // An existing key readable by group or others is narrowed to the owner.
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(path.c_str(), 0600);
  std::ifstream in(path);
  std::string hex;
  in >> hex;
  std::string raw(hex.size() / 2, '\0');
  std::size_t len = 0;
  // Fewer than 64 digits or a non-hex character is refused; 64 digits decode to 32 bytes.
  if (hex.size() < 64 || sodium_hex2bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(),
                                        hex.data(), hex.size(), nullptr, &len, nullptr) != 0)
    throw std::runtime_error("the signing secret " + path +
                             " is damaged; delete it to make a new one (this signs everyone out)");
  raw.resize(len);
  return raw;
}

}  // namespace velmora

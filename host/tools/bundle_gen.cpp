// velmora-bundle-gen: turns the web client's static export into a site bundle table (and,
// given the application manifest, the generated application context) as C++ source plus one
// blob of Brotli streams that the source embeds with .incbin.
//
// The table is checked before anything is written: every key is found through the perfect
// hash, and every entry decompresses back to its file. A failed check fails the build.

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bundle/bundle_table.hpp"
#include "bundle/mime.hpp"
#include "cpp_text.hpp"
#include "manifest.hpp"
#include "perfect_hash_builder.hpp"

namespace fs = std::filesystem;

namespace velmora::tools {
namespace {

constexpr const char* kUsage =
    "usage: velmora-bundle-gen --web-out DIR --out-cpp FILE --out-blob FILE --function NAME\n"
    "                          [--manifest FILE] [--dev-url URL] [--allow-missing-landing]\n"
    "                          [--jobs N]\n"
    "  --web-out DIR            static export of the web client (must hold index.html)\n"
    "  --out-cpp FILE           generated C++ source\n"
    "  --out-blob FILE          compressed data the source embeds\n"
    "  --function NAME          qualified name of the table accessor, e.g.\n"
    "                           velmora::bundle::compiled_table\n"
    "  --manifest FILE          also emit velmora::generated_context() from this manifest\n"
    "  --dev-url URL            development page source recorded in the context\n"
    "  --allow-missing-landing  accept an export without index.html (test tables only)\n"
    "  --jobs N                 compress on N threads (default 1)\n";

struct Options {
  fs::path web_out;
  fs::path out_cpp;
  fs::path out_blob;
  std::string function;
  std::optional<fs::path> manifest;
  std::string dev_url;
  bool allow_missing_landing = false;
  unsigned jobs = 1;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Options parse_options(int argc, char** argv) {
  Options o;
  bool have_web = false, have_cpp = false, have_blob = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--web-out") {
      o.web_out = value();
      have_web = true;
    } else if (arg == "--out-cpp") {
      o.out_cpp = value();
      have_cpp = true;
    } else if (arg == "--out-blob") {
      o.out_blob = value();
      have_blob = true;
    } else if (arg == "--function") {
      o.function = value();
    } else if (arg == "--manifest") {
      o.manifest = fs::path(value());
    } else if (arg == "--dev-url") {
      o.dev_url = value();
    } else if (arg == "--allow-missing-landing") {
      o.allow_missing_landing = true;
    } else if (arg == "--jobs") {
      const std::string v = value();
      try {
        o.jobs = static_cast<unsigned>(std::clamp(std::stoi(v), 1, 64));
      } catch (const std::exception&) {
        throw UsageError("--jobs needs a number, not \"" + v + "\"");
      }
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  if (!have_web || !have_cpp || !have_blob || o.function.empty()) {
    throw UsageError("--web-out, --out-cpp, --out-blob and --function are required");
  }
  return o;
}

struct QualifiedName {
  std::string ns;  // may be empty
  std::string name;
};

QualifiedName split_function(const std::string& function) {
  const std::size_t at = function.rfind("::");
  QualifiedName q{at == std::string::npos ? "" : function.substr(0, at),
                  at == std::string::npos ? function : function.substr(at + 2)};
  auto valid = [](const std::string& s, bool allow_colons) {
    if (s.empty()) return false;
    for (char c : s) {
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
            (allow_colons && c == ':'))) {
        return false;
      }
    }
    return true;
  };
  if (!valid(q.name, false) || (!q.ns.empty() && !valid(q.ns, true))) {
    throw UsageError("--function needs a C++ name such as velmora::bundle::compiled_table");
  }
  return q;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) throw std::runtime_error("error while reading " + path.string());
  return data.str();
}

// Written beside the target and renamed over it, so a failed run never leaves a half-written
// output that a later build would take for current.
void write_file(const fs::path& path, std::string_view data) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) throw std::runtime_error("error while writing " + tmp.string());
  }
  fs::rename(tmp, path);
}

struct File {
  std::string key;  // "/settings/areas.html"
  fs::path path;
  std::string content;
  std::string compressed;
  std::string mime_type;
};

std::vector<File> collect_files(const Options& o) {
  if (!fs::is_directory(o.web_out)) {
    throw std::runtime_error("the web client's static export " + o.web_out.string() +
                             " does not exist: run `make build` (or `npm run build` in web/) "
                             "before building the host");
  }
  if (!o.allow_missing_landing && !fs::is_regular_file(o.web_out / "index.html")) {
    throw std::runtime_error((o.web_out / "index.html").string() +
                             " is missing, so the export is incomplete: run `npm run build` in "
                             "web/ and build again");
  }
  std::vector<File> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(o.web_out)) {
    if (!entry.is_regular_file()) continue;
    File f;
    f.path = entry.path();
    f.key = "/" + f.path.lexically_relative(o.web_out).generic_string();
    f.content = read_file(f.path);
    if (f.content.size() > UINT32_MAX) {
      throw std::runtime_error(f.path.string() + " is larger than 4 GiB");
    }
    f.mime_type = std::string(bundle::detect_mime_type(f.key, f.content));
    files.push_back(std::move(f));
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  return files;
}

std::string compress(const File& f) {
  std::size_t size = BrotliEncoderMaxCompressedSize(f.content.size());
  if (size == 0) size = f.content.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             f.content.size(),
                             reinterpret_cast<const std::uint8_t*>(f.content.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli could not compress " + f.path.string());
  }
  out.resize(size);
  return out;
}

void compress_all(std::vector<File>& files, unsigned jobs) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::string failure;
  std::mutex failure_mutex;
  auto work = [&] {
    for (std::size_t i = next++; i < files.size() && !failed; i = next++) {
      try {
        files[i].compressed = compress(files[i]);
      } catch (const std::exception& e) {
        std::lock_guard lock(failure_mutex);
        failure = e.what();
        failed = true;
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (failed) throw std::runtime_error(failure);
}

std::string script_hash(std::string_view content) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  std::string base64(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                      static_cast<int>(length));
  base64.resize(static_cast<std::size_t>(written));
  return "'sha256-" + base64 + "'";
}

bool is_script(const std::string& key) {
  return key.size() >= 3 && key.compare(key.size() - 3, 3, ".js") == 0;
}

// The assembler's string syntax differs from C++'s only in what needs escaping.
std::string asm_string(const std::string& text) {
  std::string out = "\\\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += "\\\\\\";
    out += c;
  }
  return out + "\\\"";
}

struct Generated {
  std::string source;
  std::string blob;
  std::size_t original_bytes = 0;
  std::size_t compressed_bytes = 0;
  std::size_t scripts = 0;
};

// Looks every key up through the emitted index and decodes every stream from the blob as the
// host will, comparing with the file that was read.
void verify(const std::vector<File>& files, const PerfectHash& hash,
            const std::vector<bundle::BundleEntry>& entries, const std::string& blob,
            std::size_t max_key_length) {
  const auto blob_bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size());
  const bundle::BundleTable table{hash.seed,  hash.displacements, entries,
                                  blob_bytes, max_key_length,     {}};
  for (const File& f : files) {
    const auto parts =
        bundle::split_hash(bundle::hash_key(f.key, table.seed),
                           static_cast<std::uint32_t>(hash.displacements.size()), hash.slot_count);
    const bundle::BundleEntry& e =
        entries[bundle::slot_for(parts, hash.displacements[parts.bucket], hash.slot_count)];
    if (e.key != f.key) {
      throw std::runtime_error("the index does not find " + f.key + " (internal error)");
    }
    std::string decoded(e.size, '\0');
    std::size_t decoded_size = decoded.size();
    std::uint8_t empty = 0;
    const auto result = BrotliDecoderDecompress(
        e.compressed_size, table.blob.data() + e.offset, &decoded_size,
        decoded.empty() ? &empty : reinterpret_cast<std::uint8_t*>(decoded.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != f.content.size() ||
        decoded != f.content) {
      throw std::runtime_error("the bundle entry " + f.key + " does not decompress to " +
                               f.path.string() + "; the table is corrupt");
    }
  }
}

Generated generate(const Options& o, std::vector<File>& files,
                   const std::optional<Manifest>& manifest) {
  const QualifiedName fn = split_function(o.function);
  std::string symbol = "velmora_blob_";
  for (char c : o.function) symbol += c == ':' ? '_' : c;

  Generated g;
  std::vector<std::string> keys;
  for (const File& f : files) keys.push_back(f.key);
  const PerfectHash hash = build_perfect_hash(keys);

  std::vector<bundle::BundleEntry> entries(hash.slot_count);
  std::size_t max_key_length = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const File& f = files[i];
    if (g.blob.size() + f.compressed.size() > UINT32_MAX) {
      throw std::runtime_error("the compressed bundle is larger than 4 GiB");
    }
    entries[hash.slot_of_key[i]] =
        bundle::BundleEntry{f.key, static_cast<std::uint32_t>(g.blob.size()),
                            static_cast<std::uint32_t>(f.compressed.size()),
                            static_cast<std::uint32_t>(f.content.size()), f.mime_type};
    g.blob += f.compressed;
    g.original_bytes += f.content.size();
    max_key_length = std::max(max_key_length, f.key.size());
  }
  g.compressed_bytes = g.blob.size();
  verify(files, hash, entries, g.blob, max_key_length);

  std::vector<std::string> hashes;
  for (const File& f : files) {
    if (is_script(f.key)) hashes.push_back(script_hash(f.content));
  }
  g.scripts = hashes.size();

  std::size_t icon_offset = 0;
  std::string icon;
  if (manifest) {
    icon = read_file(manifest->default_icon);
    if (bundle::mime_from_signature(icon) != "image/png") {
      throw std::runtime_error(manifest->default_icon.string() + " is not a PNG image");
    }
    icon_offset = g.blob.size();
    g.blob += icon;
  }

  std::ostringstream s;
  s << "// Generated by velmora-bundle-gen from " << o.web_out.generic_string()
    << ". Do not edit.\n\n";
  s << "#include <cstdint>\n#include <span>\n#include <string_view>\n\n";
  s << "#include \"bundle/bundle_table.hpp\"\n";
  if (manifest) s << "#include \"context/app_context.hpp\"\n";
  s << "\n// " << files.size() << " files, " << g.original_bytes << " bytes, stored in "
    << g.compressed_bytes << " bytes of Brotli streams.\n";
  s << "#if !defined(__ELF__)\n#error \"the bundle blob is embedded with ELF assembler "
       "directives\"\n#endif\n";
  s << "extern \"C\" const std::uint8_t " << symbol << "[];\n";
  s << "asm(\n"
    << "    \".pushsection .rodata." << symbol << ", \\\"a\\\", @progbits\\n\"\n"
    << "    \".balign 16\\n\"\n"
    << "    \".globl " << symbol << "\\n\"\n"
    << "    \".hidden " << symbol << "\\n\"\n"
    << "    \".type " << symbol << ", @object\\n\"\n"
    << "    \"" << symbol << ":\\n\"\n"
    << "    \".incbin " << asm_string(fs::absolute(o.out_blob).generic_string()) << "\\n\"\n"
    << "    \".size " << symbol << ", . - " << symbol << "\\n\"\n"
    << "    \".popsection\\n\");\n\n";
  s << "namespace {\n\n";
  s << "constexpr std::uint32_t kDisplacements[] = {";
  for (std::size_t i = 0; i < hash.displacements.size(); ++i) {
    s << (i % 8 == 0 ? "\n    " : " ") << hash.displacements[i] << "u,";
  }
  s << "\n};\n\n";
  s << "constexpr velmora::bundle::BundleEntry kEntries[] = {\n";
  for (const bundle::BundleEntry& e : entries) {
    if (e.key.empty()) {
      s << "    {},\n";
      continue;
    }
    s << "    {" << cpp_literal(e.key) << ", " << e.offset << "u, " << e.compressed_size << "u, "
      << e.size << "u, " << cpp_literal(e.mime_type) << "},\n";
  }
  s << "};\n\n";
  s << "constexpr std::string_view kScriptHashes[] = {";
  for (const std::string& h : hashes) s << "\n    " << cpp_literal(h) << ",";
  if (hashes.empty()) s << "\"\"";
  s << "\n};\n\n}  // namespace\n\n";

  const std::string hashes_span =
      hashes.empty() ? "{}" : "std::span<const std::string_view>(kScriptHashes)";
  if (!fn.ns.empty()) s << "namespace " << fn.ns << " {\n\n";
  s << "const velmora::bundle::BundleTable& " << fn.name << "() {\n"
    << "  static const velmora::bundle::BundleTable table{\n"
    << "      " << hash.seed << "ULL,\n"
    << "      kDisplacements,\n"
    << "      kEntries,\n"
    << "      std::span<const std::uint8_t>(" << symbol << ", " << g.compressed_bytes << "),\n"
    << "      " << max_key_length << ",\n"
    << "      " << hashes_span << ",\n"
    << "  };\n  return table;\n}\n\n";
  if (!fn.ns.empty()) s << "}  // namespace " << fn.ns << "\n\n";

  if (manifest) {
    s << emit_context(*manifest, ContextInputs{o.dev_url, symbol, icon_offset, icon.size(),
                                               hashes.empty() ? "" : "kScriptHashes"});
  }
  g.source = s.str();
  return g;
}

int run(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  std::optional<Manifest> manifest;
  if (o.manifest) manifest = read_manifest(*o.manifest);
  std::vector<File> files = collect_files(o);
  compress_all(files, o.jobs);
  const Generated g = generate(o, files, manifest);

  write_file(o.out_blob, g.blob);
  // Read back: a short write would otherwise only show up as a corrupt page at run time.
  if (read_file(o.out_blob) != g.blob) {
    throw std::runtime_error(o.out_blob.string() + " does not read back as written");
  }
  write_file(o.out_cpp, g.source);

  const double percent =
      g.original_bytes == 0 ? 0.0 : 100.0 * double(g.compressed_bytes) / double(g.original_bytes);
  std::printf("site bundle %s: %zu files, %zu bytes stored in %zu (%.1f%%), %zu scripts\n",
              o.function.c_str(), files.size(), g.original_bytes, g.compressed_bytes, percent,
              g.scripts);
  return 0;
}

}  // namespace
}  // namespace velmora::tools

int main(int argc, char** argv) {
  try {
    return velmora::tools::run(argc, argv);
  } catch (const velmora::tools::UsageError& e) {
    std::fprintf(stderr, "velmora-bundle-gen: %s\n%s", e.what(), velmora::tools::kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-bundle-gen: error: %s\n", e.what());
    return 1;
  }
}

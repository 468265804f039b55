/*
 * Reads the JSON application manifest into a Manifest, checking each member's presence and type
 * through Reader, so every error names the file and a dotted path. Window objects are checked
 * against the kWindowFields table, and each value present is stored as ready-made C++ expression
 * text: a string literal, an integer or true/false. emit_context then turns a Manifest from
 * read_manifest, plus the ContextInputs from the bundle generator, into C++ source that defines
 * generated_context() with designated initialisers. Icon paths are resolved against the manifest's
 * own directory.
 */
#include "manifest.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "cpp_text.hpp"

namespace velmora::tools {
namespace {

using nlohmann::json;

// Selects both the JSON type a window setting must have and how its value is rendered as C++ text.
enum class Kind { kString, kInt, kBool };

// Pairs a JSON key with the WindowSettings member it sets, for example "minWidth" with min_width.
struct WindowField {
  const char* json_name;
  const char* member;
  Kind kind;
};

// In WindowSettings' declaration order: designated initialisers must follow it.
constexpr WindowField kWindowFields[] = {
    {"label", "label", Kind::kString},
    {"url", "url", Kind::kString},
    {"title", "title", Kind::kString},
    {"create", "create", Kind::kBool},
    {"width", "width", Kind::kInt},
    {"height", "height", Kind::kInt},
    {"minWidth", "min_width", Kind::kInt},
    {"minHeight", "min_height", Kind::kInt},
    {"center", "center", Kind::kBool},
    {"resizable", "resizable", Kind::kBool},
    {"maximizable", "maximizable", Kind::kBool},
    {"minimizable", "minimizable", Kind::kBool},
    {"closable", "closable", Kind::kBool},
    {"decorations", "decorations", Kind::kBool},
    {"visible", "visible", Kind::kBool},
    {"focus", "focus", Kind::kBool},
    {"fullscreen", "fullscreen", Kind::kBool},
    {"maximized", "maximized", Kind::kBool},
    {"alwaysOnTop", "always_on_top", Kind::kBool},
    {"skipTaskbar", "skip_taskbar", Kind::kBool},
    {"dragDropEnabled", "drag_drop", Kind::kBool},
    {"zoomHotkeysEnabled", "zoom_hotkeys", Kind::kBool},
    {"javascriptEnabled", "javascript", Kind::kBool},
    {"shadow", "shadow", Kind::kBool},
    {"focusable", "focusable", Kind::kBool},
    {"transparent", "transparent", Kind::kBool},
    {"alwaysOnBottom", "always_on_bottom", Kind::kBool},
    {"visibleOnAllWorkspaces", "visible_on_all_workspaces", Kind::kBool},
    {"contentProtected", "content_protected", Kind::kBool},
    {"browserExtensionsEnabled", "browser_extensions", Kind::kBool},
    {"incognito", "incognito", Kind::kBool},
    {"useHttpsScheme", "use_https_scheme", Kind::kBool},
};

class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // Marked noreturn so callers can go on using a value after a failed check without a return path.
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw std::runtime_error(file_ + ": " + where + " " + what);
  }

  // A non-object parent is reported at its own path; a missing child is reported at the dotted
  // path where + "." + name.
  const json& member(const json& object, const std::string& where, const char* name) const {
    if (!object.is_object()) fail(where, "must be an object");
    auto it = object.find(name);
    if (it == object.end()) fail(where + "." + name, "is missing");
    return *it;
  }

  // Values that are not strings are rejected, not converted, so a number given for version fails.
  std::string string(const json& object, const std::string& where, const char* name) const {
    const json& value = member(object, where, name);
    if (!value.is_string()) fail(where + "." + name, "must be a string");
    return value.get<std::string>();
  }

  bool boolean(const json& object, const std::string& where, const char* name) const {
    const json& value = member(object, where, name);
    if (!value.is_boolean()) fail(where + "." + name, "must be true or false");
    return value.get<bool>();
  }

  // An empty array is accepted and yields an empty vector; a single non-string item fails the
  // whole list.
  std::vector<std::string> strings(const json& object, const std::string& where,
                                   const char* name) const {
    const json& value = member(object, where, name);
    if (!value.is_array()) fail(where + "." + name, "must be a list of strings");
    std::vector<std::string> out;
    for (const json& item : value) {
      if (!item.is_string()) fail(where + "." + name, "must be a list of strings");
      out.push_back(item.get<std::string>());
    }
    return out;
  }

 private:
  std::string file_;
};

// Works in two passes. The first rejects any key outside the table, so a misspelt setting fails
// the build instead of being ignored. The second walks the table in order, so fields come out in
// the declaration order the initialisers need.
ManifestWindow read_window(const Reader& r, const json& window, const std::string& where) {
  if (!window.is_object()) r.fail(where, "must be an object");
  for (const auto& [name, value] : window.items()) {
    bool known = false;
    for (const WindowField& f : kWindowFields) known = known || name == f.json_name;
    if (!known) r.fail(where + "." + name, "is not a window setting this host knows");
  }
  ManifestWindow out;
  for (const WindowField& f : kWindowFields) {
    auto it = window.find(f.json_name);
    if (it == window.end()) {
      // Of the string settings, only title may be left out, so label and url are required, while
      // ints and bools may be omitted.
      if (f.kind == Kind::kString && std::string_view(f.json_name) != "title") {
        r.fail(where + "." + f.json_name, "is missing");
      }
      continue;  // the WindowSettings default applies
    }
    const std::string field = where + "." + f.json_name;
    switch (f.kind) {
      case Kind::kString:
        if (!it->is_string()) r.fail(field, "must be a string");
        // The value is kept as C++ literal text, which emit_context pastes in unchanged.
        out.fields.emplace_back(f.member, cpp_literal(it->get<std::string>()));
        break;
      case Kind::kInt:
        // Accepts whole numbers from 0 to 1000000 inclusive; 800.5 or -1 fail here.
        if (!it->is_number_integer() || it->get<long long>() < 0 ||
            it->get<long long>() > 1000000) {
          r.fail(field, "must be a whole number of logical pixels");
        }
        out.fields.emplace_back(f.member, std::to_string(it->get<long long>()));
        break;
      case Kind::kBool:
        if (!it->is_boolean()) r.fail(field, "must be true or false");
        out.fields.emplace_back(f.member, cpp_bool(it->get<bool>()));
        break;
    }
  }
  return out;
}

// For items {"main"} this gives: constexpr std::string_view name[] = { "main", };
std::string string_view_array(const std::string& name, const std::vector<std::string>& items) {
  std::ostringstream out;
  out << "constexpr std::string_view " << name << "[] = {";
  for (const std::string& item : items) out << "\n    " << cpp_literal(item) << ",";
  if (items.empty()) out << "\"\"";  // a zero-length array is ill-formed; the span skips it
  out << "\n};\n";
  return out.str();
}

// Used together with string_view_array: a count of zero yields {}, so the placeholder "" element
// is never exposed.
std::string span_of(const std::string& name, std::size_t count) {
  return count == 0 ? "{}" : "std::span<const std::string_view>(" + name + ")";
}

}  // namespace

Manifest read_manifest(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the application manifest " + file.string());
  // Parsing without exceptions turns any syntax error into a discarded value, reported by one
  // message naming the file.
  json doc = json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    throw std::runtime_error(file.string() + " is not valid JSON");
  }
  const Reader r(file.string());
  Manifest m;
  m.product_name = r.string(doc, "manifest", "productName");
  m.version = r.string(doc, "manifest", "version");
  m.identifier = r.string(doc, "manifest", "identifier");

  const json& app = r.member(doc, "manifest", "app");
  m.origin = r.string(app, "app", "origin");
  const json& windows = r.member(app, "app", "windows");
  // Both a non-array and an empty list fail; each window's errors carry its index, as in
  // app.windows[1].
  if (!windows.is_array() || windows.empty()) r.fail("app.windows", "must list the windows");
  for (std::size_t i = 0; i < windows.size(); ++i) {
    m.windows.push_back(read_window(r, windows[i], "app.windows[" + std::to_string(i) + "]"));
  }

  const json& cap = r.member(doc, "manifest", "capability");
  m.capability_identifier = r.string(cap, "capability", "identifier");
  m.capability_windows = r.strings(cap, "capability", "windows");
  m.capability_app_origin_only = r.boolean(cap, "capability", "appOriginOnly");
  m.capability_default_groups = r.strings(cap, "capability", "defaultGroups");
  m.capability_allow = r.strings(cap, "capability", "allow");

  const json& bundle = r.member(doc, "manifest", "bundle");
  // Icon entries are relative to the manifest's directory, not to the working directory.
  const std::filesystem::path base = file.parent_path();
  for (const std::string& icon : r.strings(bundle, "bundle", "icon")) {
    const std::filesystem::path path = base / icon;
    if (!std::filesystem::is_regular_file(path)) {
      r.fail("bundle.icon", "lists " + icon + ", but " + path.string() + " does not exist");
    }
    // If several listed files are named icon.png, the last one wins.
    if (path.filename() == "icon.png") m.default_icon = path;
  }
  if (m.default_icon.empty()) {
    r.fail("bundle.icon", "must list an \"icon.png\": it is the default window and tray icon");
  }
  return m;
}

// The emitted text names WindowSettings and AppContext unqualified inside namespace velmora, and
// keeps its arrays in an inner anonymous namespace. Each kWindows entry sets only the members the
// manifest gave, so omitted settings keep their defaults.
std::string emit_context(const Manifest& m, const ContextInputs& in) {
  std::ostringstream out;
  out << "namespace velmora {\nnamespace {\n\n";
  out << "constexpr WindowSettings kWindows[] = {\n";
  for (const ManifestWindow& w : m.windows) {
    out << "    {\n";
    for (const auto& [member, value] : w.fields)
      out << "        ." << member << " = " << value << ",\n";
    out << "    },\n";
  }
  out << "};\n\n";
  out << string_view_array("kCapabilityWindows", m.capability_windows);
  out << string_view_array("kDefaultGroups", m.capability_default_groups);
  out << string_view_array("kAllow", m.capability_allow);
  out << "\n}  // namespace\n\n";
  out << "const AppContext& generated_context() {\n";
  out << "  static const AppContext context{\n";
  out << "      .product_name = " << cpp_literal(m.product_name) << ",\n";
  out << "      .version = " << cpp_literal(m.version) << ",\n";
  out << "      .identifier = " << cpp_literal(m.identifier) << ",\n";
  out << "      .origin = " << cpp_literal(m.origin) << ",\n";
  out << "      .dev_url = " << cpp_literal(in.dev_url) << ",\n";
  out << "      .windows = kWindows,\n";
  out << "      .capability =\n";
  out << "          {\n";
  out << "              .identifier = " << cpp_literal(m.capability_identifier) << ",\n";
  out << "              .windows = " << span_of("kCapabilityWindows", m.capability_windows.size())
      << ",\n";
  out << "              .app_origin_only = " << cpp_bool(m.capability_app_origin_only) << ",\n";
  out << "              .default_groups = "
      << span_of("kDefaultGroups", m.capability_default_groups.size()) << ",\n";
  out << "              .allow = " << span_of("kAllow", m.capability_allow.size()) << ",\n";
  out << "          },\n";
  // The icon bytes sit in the same embedded blob as the bundle, so the span starts at icon_offset
  // past the blob symbol and runs for icon_size bytes.
  out << "      .default_icon_png = std::span<const std::uint8_t>(" << in.blob_symbol << " + "
      << in.icon_offset << ", " << in.icon_size << "),\n";
  // An empty symbol name means there are no scripts, and the member gets an empty span.
  out << "      .script_hashes = "
      << (in.script_hashes_symbol.empty()
              ? "{}"
              : "std::span<const std::string_view>(" + in.script_hashes_symbol + ")")
      << ",\n";
  out << "  };\n  return context;\n}\n\n}  // namespace velmora\n";
  return out.str();
}

}  // namespace velmora::tools

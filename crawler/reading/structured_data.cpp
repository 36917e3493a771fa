// The pictures and videos of a page's schema.org data (see structured_data.h).
#include "structured_data.h"

#include <nlohmann/json.hpp>

#include "cp932.h"

namespace harvalo {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kDeepest = 32;
constexpr size_t kMostNamed = 10000;

bool hasType(const Json& object, std::string_view wanted) {
  const auto type = object.find("@type");
  if (type == object.end()) return false;
  if (type->is_string()) return type->get_ref<const std::string&>() == wanted;
  if (type->is_array()) {
    for (const Json& t : *type) {
      if (t.is_string() && t.get_ref<const std::string&>() == wanted) return true;
    }
  }
  return false;
}

class Walker {
 public:
  explicit Walker(std::vector<StructuredMedia>& found) : found_(found) {}

  void walk(const Json& value, int depth) {
    if (depth > kDeepest || found_.size() >= kMostNamed) return;
    if (value.is_array()) {
      for (const Json& element : value) walk(element, depth + 1);
      return;
    }
    if (!value.is_object()) return;
    const bool video = hasType(value, "VideoObject");
    const bool image = hasType(value, "ImageObject");
    for (const auto& [key, member] : value.items()) {
      if (key == "image") {
        picture(member, depth + 1);
      } else if (key == "contentUrl") {
        if (member.is_string()) {
          add(member, video ? std::optional<MediaKind>(MediaKind::kVideo)
                            : image ? std::optional<MediaKind>(MediaKind::kImage) : std::nullopt);
        }
      } else if (key != "thumbnailUrl" && (member.is_object() || member.is_array())) {
        walk(member, depth + 1);
      }
    }
  }

 private:
  // An "image": a text, a list of them, or an ImageObject.
  void picture(const Json& value, int depth) {
    if (depth > kDeepest) return;
    if (value.is_string()) {
      add(value, MediaKind::kImage);
    } else if (value.is_array()) {
      for (const Json& element : value) picture(element, depth + 1);
    } else if (value.is_object()) {
      for (const char* key : {"contentUrl", "url"}) {
        const auto found = value.find(key);
        if (found != value.end() && found->is_string()) {
          add(*found, MediaKind::kImage);
          return;
        }
      }
    }
  }

  void add(const Json& text, std::optional<MediaKind> place) {
    if (found_.size() >= kMostNamed) return;
    found_.push_back({fromUtf8(text.get_ref<const std::string&>()), place});
  }

  std::vector<StructuredMedia>& found_;
};

}  // namespace

std::vector<StructuredMedia> readStructuredData(std::u16string_view json) {
  std::vector<StructuredMedia> found;
  const Json document = Json::parse(toUtf8(json), nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (document.is_discarded()) return found;
  Walker(found).walk(document, 0);
  return found;
}

}  // namespace harvalo

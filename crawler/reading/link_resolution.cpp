// Links joined as a browser joins them (see link_resolution.h).
#include "link_resolution.h"

#include <algorithm>

namespace harvalo {
namespace {

// The five components of RFC 3986, appendix B; a component that is not there is nothing.
struct Reference {
  std::optional<std::u16string> scheme;
  std::optional<std::u16string> authority;
  std::u16string path;
  std::optional<std::u16string> query;
  bool fragmentOnly = false;
};

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string lowered(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = lower(c);
  return out;
}

bool isSchemeStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isSchemeCharacter(char16_t c) {
  return isSchemeStart(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

Reference parse(std::u16string_view text) {
  Reference r;
  // scheme ":" when what comes before the first ":" is a scheme's name
  const size_t colon = text.find_first_of(u":/?#");
  if (colon != std::u16string_view::npos && text[colon] == u':' && colon > 0 && isSchemeStart(text[0])) {
    bool valid = true;
    for (size_t i = 1; i < colon; ++i) valid = valid && isSchemeCharacter(text[i]);
    if (valid) {
      r.scheme = lowered(text.substr(0, colon));
      text.remove_prefix(colon + 1);
    }
  }
  const size_t hash = text.find(u'#');
  if (hash != std::u16string_view::npos) text = text.substr(0, hash);
  if (text.substr(0, 2) == u"//") {
    const size_t end = text.find_first_of(u"/?", 2);
    r.authority = std::u16string(text.substr(2, end == std::u16string_view::npos ? std::u16string_view::npos : end - 2));
    text.remove_prefix(end == std::u16string_view::npos ? text.size() : end);
  }
  const size_t question = text.find(u'?');
  r.path = std::u16string(text.substr(0, question));
  if (question != std::u16string_view::npos) r.query = std::u16string(text.substr(question + 1));
  return r;
}

// RFC 3986, section 5.2.4.
std::u16string removeDotSegments(std::u16string_view input) {
  std::u16string out;
  while (!input.empty()) {
    if (input.substr(0, 3) == u"../") {
      input.remove_prefix(3);
    } else if (input.substr(0, 2) == u"./") {
      input.remove_prefix(2);
    } else if (input.substr(0, 3) == u"/./") {
      input.remove_prefix(2);
    } else if (input == u"/.") {
      input = u"/";
    } else if (input.substr(0, 4) == u"/../" || input == u"/..") {
      input = input.size() == 3 ? std::u16string_view(u"/") : input.substr(3);
      const size_t last = out.rfind(u'/');
      out.resize(last == std::u16string::npos ? 0 : last);
    } else if (input == u"." || input == u"..") {
      input = {};
    } else {
      const size_t next = input.find(u'/', input[0] == u'/' ? 1 : 0);
      out.append(input.substr(0, next));
      input.remove_prefix(next == std::u16string_view::npos ? input.size() : next);
    }
  }
  return out;
}

// RFC 3986, section 5.2.3.
std::u16string merge(const Reference& base, const std::u16string& path) {
  if (base.authority && base.path.empty()) return u"/" + path;
  const size_t slash = base.path.rfind(u'/');
  return (slash == std::u16string::npos ? std::u16string() : base.path.substr(0, slash + 1)) + path;
}

// The host in small letters and the scheme's own port left out ("Host.EXAMPLE:80" on http gives
// "host.example"); user information stays as it is.
std::u16string normalAuthority(const std::u16string& authority, const std::u16string& scheme) {
  const size_t at = authority.rfind(u'@');
  const std::u16string user = at == std::u16string::npos ? u"" : authority.substr(0, at + 1);
  std::u16string host = lowered(at == std::u16string::npos ? authority : authority.substr(at + 1));
  const size_t colon = host.rfind(u':');
  if (colon != std::u16string::npos && host.find(u']', colon) == std::u16string::npos) {
    const std::u16string port = host.substr(colon + 1);
    if (port.empty() || (scheme == u"http" && port == u"80") || (scheme == u"https" && port == u"443")) {
      host.resize(colon);
    }
  }
  return user + host;
}

bool isSpecial(const std::optional<std::u16string>& scheme) { return scheme == u"http" || scheme == u"https"; }

}  // namespace

std::optional<std::u16string> resolveLink(std::u16string_view base, std::u16string_view reference) {
  // What the URL parser removes first.
  std::u16string text;
  size_t from = 0, to = reference.size();
  while (from < to && reference[from] <= u' ') ++from;
  while (to > from && reference[to - 1] <= u' ') --to;
  for (char16_t c : reference.substr(from, to - from)) {
    if (c != u'\t' && c != u'\n' && c != u'\r') text.push_back(c);
  }
  if (!text.empty() && text[0] == u'#') return std::nullopt;  // only a fragment: the page itself
  const size_t queryAt = text.find_first_of(u"?#");
  for (size_t i = 0; i < std::min(queryAt, text.size()); ++i) {
    if (text[i] == u'\\') text[i] = u'/';
  }

  const Reference b = parse(base);
  Reference r = parse(text);
  if (!isSpecial(b.scheme) || !b.authority) {
    if (!isSpecial(r.scheme) || !r.authority) return std::nullopt;
  }
  if (r.scheme && !r.authority && isSpecial(r.scheme)) {
    if (r.scheme == b.scheme) {
      r.scheme.reset();  // "http:x" on an http page is "x"
    } else {
      // On a page of the other scheme, what follows is the host, slashes or none: "http:h/x".
      const size_t host = r.path.find_first_not_of(u'/');
      const size_t end = host == std::u16string::npos ? std::u16string::npos : r.path.find(u'/', host);
      r.authority = host == std::u16string::npos ? u"" : r.path.substr(host, end - host);
      r.path = end == std::u16string::npos ? u"" : r.path.substr(end);
    }
  }
  Reference t;
  if (r.scheme) {
    t = r;
    t.path = removeDotSegments(r.path);
  } else {
    if (r.authority) {
      t.authority = r.authority;
      t.path = removeDotSegments(r.path);
      t.query = r.query;
    } else {
      if (r.path.empty()) {
        t.path = b.path;
        t.query = r.query ? r.query : b.query;
      } else {
        t.path = removeDotSegments(r.path[0] == u'/' ? r.path : merge(b, r.path));
        t.query = r.query;
      }
      t.authority = b.authority;
    }
    t.scheme = b.scheme;
  }
  if (!isSpecial(t.scheme) || !t.authority || t.authority->empty()) return std::nullopt;
  std::u16string out = *t.scheme + u"://" + normalAuthority(*t.authority, *t.scheme);
  out += t.path.empty() ? u"/" : t.path;
  if (t.query) out += u"?" + *t.query;
  return out;
}

}  // namespace harvalo

// Links joined as a browser joins them: RFC 3986's own examples (section 5.4), with what a browser
// does besides (the fragment dropped, an empty path "/", only http and https), and the cases of
// today's sites.
#include "link_resolution.h"

#include <gtest/gtest.h>

#include "cp932.h"

namespace harvalo {
namespace {

struct Case {
  std::u16string reference;
  std::u16string resolved;  // empty: no link
};

void expectResolved(std::u16string_view base, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(resolveLink(base, c.reference).value_or(u""), c.resolved) << toUtf8(c.reference);
  }
}

// RFC 3986, 5.4.1 and 5.4.2, against http://a/b/c/d;p?q. Where the RFC keeps a fragment, the
// crawl drops it ("#s"); "g:h" is no http link; "//g" has the path "/" as a browser gives it.
TEST(LinkResolutionTest, TheExamplesOfRfc3986) {
  expectResolved(u"http://a/b/c/d;p?q", {
      {u"g:h", u""},
      {u"g", u"http://a/b/c/g"},
      {u"./g", u"http://a/b/c/g"},
      {u"g/", u"http://a/b/c/g/"},
      {u"/g", u"http://a/g"},
      {u"//g", u"http://g/"},
      {u"?y", u"http://a/b/c/d;p?y"},
      {u"g?y", u"http://a/b/c/g?y"},
      {u"#s", u""},
      {u"g#s", u"http://a/b/c/g"},
      {u"g?y#s", u"http://a/b/c/g?y"},
      {u";x", u"http://a/b/c/;x"},
      {u"g;x", u"http://a/b/c/g;x"},
      {u"g;x?y#s", u"http://a/b/c/g;x?y"},
      {u"", u"http://a/b/c/d;p?q"},
      {u".", u"http://a/b/c/"},
      {u"./", u"http://a/b/c/"},
      {u"..", u"http://a/b/"},
      {u"../", u"http://a/b/"},
      {u"../g", u"http://a/b/g"},
      {u"../..", u"http://a/"},
      {u"../../", u"http://a/"},
      {u"../../g", u"http://a/g"},
      // 5.4.2, abnormal examples.
      {u"../../../g", u"http://a/g"},
      {u"../../../../g", u"http://a/g"},
      {u"/./g", u"http://a/g"},
      {u"/../g", u"http://a/g"},
      {u"g.", u"http://a/b/c/g."},
      {u".g", u"http://a/b/c/.g"},
      {u"g..", u"http://a/b/c/g.."},
      {u"..g", u"http://a/b/c/..g"},
      {u"./../g", u"http://a/b/g"},
      {u"./g/.", u"http://a/b/c/g/"},
      {u"g/./h", u"http://a/b/c/g/h"},
      {u"g/../h", u"http://a/b/c/h"},
      {u"g;x=1/./y", u"http://a/b/c/g;x=1/y"},
      {u"g;x=1/../y", u"http://a/b/c/y"},
      {u"g?y/./x", u"http://a/b/c/g?y/./x"},
      {u"g?y/../x", u"http://a/b/c/g?y/../x"},
      {u"g#s/./x", u"http://a/b/c/g"},
      {u"g#s/../x", u"http://a/b/c/g"},
      {u"http:g", u"http://a/b/c/g"},  // the non-strict reading, as browsers do
  });
}

// What today's sites write, on a page in a folder: the server's root, another server on the
// page's scheme, the scheme and host in any case, ports, what the URL parser removes, and what is
// no link.
TEST(LinkResolutionTest, TodaysLinks) {
  expectResolved(u"https://Photos.Example.jp/sub/gallery.html?page=2", {
      {u"/photos/p1.html", u"https://photos.example.jp/photos/p1.html"},
      {u"//cdn.example.net/i/a.jpg", u"https://cdn.example.net/i/a.jpg"},
      {u"p2.html", u"https://photos.example.jp/sub/p2.html"},
      {u"?page=3", u"https://photos.example.jp/sub/gallery.html?page=3"},
      {u"#top", u""},
      {u"HTTP://Other.Example:80/X.JPG", u"http://other.example/X.JPG"},
      {u"https://other.example:443/", u"https://other.example/"},
      {u"https://other.example:8443", u"https://other.example:8443/"},
      {u"http://other.example", u"http://other.example/"},
      {u"  /a b.jpg \r\n", u"https://photos.example.jp/a b.jpg"},
      {u"/pho\ntos/\tp1.html", u"https://photos.example.jp/photos/p1.html"},
      {u"\\images\\a.jpg?x=\\y", u"https://photos.example.jp/images/a.jpg?x=\\y"},
      {u"../../../a.jpg", u"https://photos.example.jp/a.jpg"},
      {u"https:a.jpg", u"https://photos.example.jp/sub/a.jpg"},
      {u"http:a.example/b.jpg", u"http://a.example/b.jpg"},  // the other scheme: a host follows
      {u"http:/a.example", u"http://a.example/"},
      {u"mailto:info@example.jp", u""},
      {u"javascript:void(0)", u""},
      {u"data:image/png;base64,iVBORw0KGgo=", u""},
      {u"blob:https://photos.example.jp/1234", u""},
      {u"ftp://files.example.jp/a.jpg", u""},
      {u"tel:+81-3-1234", u""},
      {u"1a:b", u"https://photos.example.jp/sub/1a:b"},  // no scheme's name: a path
      {u"http://", u""},
      {u"写真/一.jpg", u"https://photos.example.jp/sub/写真/一.jpg"},
  });
  // A base that is no http or https address joins nothing; absolute links stand.
  expectResolved(u"about:blank", {{u"a.html", u""}, {u"http://h/a.html", u"http://h/a.html"}});
}

}  // namespace
}  // namespace harvalo

#include "auth/endpoint.hpp"

#include <gtest/gtest.h>

namespace auth::endpoint {
namespace {

using Why = Refused::Why;

// One table for both kinds: what each address reads as, or why it is
// refused. The forms at the end reach a remote host in clear or something
// that is not HTTP at all, and must never pass.
TEST(Endpoint, AddressesAreAcceptedOrRefusedWhole) {
  struct Case {
    std::string_view address;
    Kind kind;
    std::optional<Why> refused;  // nothing: accepted
    std::string_view host = {};
    std::uint16_t port = 0;
    std::string_view target = {};
  };
  const Case cases[] = {
      {"https://tavrin.net", Kind::Rest, {}, "tavrin.net", 443, "/"},
      {"http://127.0.0.1:8081", Kind::Rest, {}, "127.0.0.1", 8081, "/"},
      {"HTTP://LocalHost:9000/x", Kind::Rest, {}, "LocalHost", 9000, "/x"},
      {"http://127.1.2.3", Kind::Rest, {}, "127.1.2.3", 80, "/"},
      {"http://user@localhost/", Kind::Rest, {}, "localhost", 80, "/"},
      {"wss://tavrin.net/chat", Kind::Session, {}, "tavrin.net", 443, "/chat"},
      {"ws://127.0.0.1:8081/chat", Kind::Session, {}, "127.0.0.1", 8081, "/chat"},
      {"WSS://svc.example.com/chat?x=1#frag", Kind::Session, {}, "svc.example.com", 443, "/chat?x=1"},
      {"ws://[::1]:9/c", Kind::Session, {}, "[::1]", 9, "/c"},
      {"ws://localhost?q", Kind::Session, {}, "localhost", 80, "/?q"},
      // Plain schemes to another machine.
      {"http://example.com", Kind::Rest, Why::PlainToRemote},
      {"ws://10.0.0.5:8081/chat", Kind::Session, Why::PlainToRemote},
      {"http://127.0.0.1.evil.com/", Kind::Rest, Why::PlainToRemote},
      {"http://localhost@evil.com/", Kind::Rest, Why::PlainToRemote},
      {"http://[::2]/", Kind::Rest, Why::PlainToRemote},
      {"http://128.0.0.1", Kind::Rest, Why::PlainToRemote},
      // Forms that read as something else than they seem.
      {"http:/evil.example.com", Kind::Rest, Why::Malformed},
      {"http:///evil.example.com", Kind::Rest, Why::Malformed},
      {"evil.example.com", Kind::Rest, Why::NoScheme},
      {"//evil.example.com/x", Kind::Rest, Why::NoScheme},
      {"127.0.0.1:8081", Kind::Rest, Why::OtherScheme},
      {" http://evil.example.com", Kind::Rest, Why::Malformed},
      {"https://evil.example.com ", Kind::Rest, Why::Malformed},
      {"https://a.example.com/\tx", Kind::Rest, Why::Malformed},
      {"ws://127.0.0.1:1/chat\r\nX-Evil: 1", Kind::Session, Why::Malformed},
      {"ftp://files.example.com/", Kind::Rest, Why::OtherScheme},
      {"file:///etc/passwd", Kind::Rest, Why::OtherScheme},
      {"file:///etc/passwd", Kind::Session, Why::OtherScheme},
      {"https://tavrin.net/chat", Kind::Session, Why::OtherScheme},
      {"wss://tavrin.net", Kind::Rest, Why::OtherScheme},
      {"http://", Kind::Rest, Why::NoHost},
      {"https://:443/x", Kind::Rest, Why::NoHost},
      {"ws://h:0/", Kind::Session, Why::Malformed},
      {"ws://h:99999/", Kind::Session, Why::Malformed},
      {"", Kind::Rest, Why::NoScheme},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address));
    auto p = check(c.address, c.kind);
    if (c.refused) {
      ASSERT_FALSE(p) << p->host;
      EXPECT_EQ(p.error().why, *c.refused) << p.error().reason;
      EXPECT_FALSE(p.error().reason.empty());
      continue;
    }
    ASSERT_TRUE(p) << p.error().reason;
    EXPECT_EQ(p->host, c.host);
    EXPECT_EQ(p->port, c.port);
    EXPECT_EQ(p->target, c.target);
  }
  // `parse` reads a plain remote address; only `check` refuses it.
  auto remote = parse("ws://chat.example.com/chat", Kind::Session);
  ASSERT_TRUE(remote);
  EXPECT_FALSE(remote->loopback);
  auto refused = check("ws://chat.example.com/chat", Kind::Session);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().host, "chat.example.com");
}

TEST(Endpoint, LoggedAddressesCarryNoCredential) {
  struct Case {
    std::string_view address;
    std::string_view logged;
  };
  const Case cases[] = {
      {"wss://tavrin.net/chat", "wss://tavrin.net/chat"},
      {"ws://alice:S3cretPw@127.0.0.1:1/chat", "ws://127.0.0.1:1/chat"},
      {"ws://127.0.0.1:1/chat?token=S3cretPw", "ws://127.0.0.1:1/chat?token=\xE2\x80\xA6"},
      {"ws://127.0.0.1:1/chat?a=1&b=&S3cretPw&c=x=y", "ws://127.0.0.1:1/chat?a=\xE2\x80\xA6&b=\xE2\x80\xA6&\xE2\x80\xA6&c=\xE2\x80\xA6"},
      {"https://u:p@h.example/x?k=v#S3cretPw", "https://h.example/x?k=\xE2\x80\xA6#\xE2\x80\xA6"},
      {"https://a@b@h.example/", "https://\xE2\x80\xA6/"},  // libcurl takes no second '@'
      {"https://a:b@h.example:8443/", "https://h.example:8443/"},
      // Text that does not parse loses everything up to its last '@' and
      // shows no authority: a password may hold '/', '?' or '#'.
      {"alice:S3cretPw@h.example/x", "alice:\xE2\x80\xA6/x"},
      {"http:/evil.example.com?token=S3cretPw", "http:/\xE2\x80\xA6?token=\xE2\x80\xA6"},
      {"ws://h/chat\r\n?x", "ws://\xE2\x80\xA6/chat\\r\\n?\xE2\x80\xA6"},
      {"ws://alice:S3cretPw/x@127.0.0.1:1/chat", "ws://\xE2\x80\xA6/chat"},
      {"ws://alice:S3cret?Pw@127.0.0.1:1/chat", "ws://\xE2\x80\xA6/chat"},
      {"ws://alice:S3cret#Pw@127.0.0.1:1/chat", "ws://\xE2\x80\xA6/chat"},
      {"https://alice:S3cretPw/x@127.0.0.1:1/api?k=v", "https://\xE2\x80\xA6/api?k=\xE2\x80\xA6"},
      {"https://alice:S3cret?Pw@h.example/api", "https://\xE2\x80\xA6/api"},
      {"wss://alice:S3/cret?P#w@h.example", "wss://\xE2\x80\xA6"},
      {"ws://h\x01st/chat", "ws://\xE2\x80\xA6/chat"},
      {"https://h.example/?", "https://h.example/?"},
  };
  for (const Case& c : cases) EXPECT_EQ(for_log(c.address), c.logged) << c.address;
  // A huge address is cut.
  std::string huge = "https://h.example/";
  huge.append(10000, 'a');
  EXPECT_LE(for_log(huge).size(), 310u);
}

}  // namespace
}  // namespace auth::endpoint

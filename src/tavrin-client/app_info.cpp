// Placeholder translation unit so the library exists from the first build.
namespace tavrin_client {
const char* const kVersion = "0.2.2";
}

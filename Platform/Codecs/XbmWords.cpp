/*
 * Rewrites an XBM text whose bits are declared as short words into one declared as bytes, keeping
 * each word's low byte first. X10ToX11Xbm checks the declaration and reads width and height
 * through Defined. It then collects exactly the words the picture needs and writes them back as
 * hexadecimal byte literals under fixed x10 names.
 */
#include "Platform/Codecs/XbmWords.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace Zentor {
namespace Proc {
namespace FF {

namespace {

// The number after the first "#define ..._<name>" of the text; 0 for none.
unsigned long Defined(const std::string& text, const std::string& name) {
  for (size_t at = text.find("#define"); at != std::string::npos; at = text.find("#define", at + 7)) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t key = line.find("_" + name);
    if (key == std::string::npos) continue;
    // Parses just after the underscore and the name. strtoul skips the spaces and takes decimal,
    // hex or octal, so "#define a_width 20" gives 20, and text without a leading number gives 0.
    return std::strtoul(line.c_str() + key + name.size() + 1, nullptr, 0);
  }
  return 0;
}

}  // namespace

bool X10ToX11Xbm(const uint8_t* data, size_t size, std::string& out) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t open = text.find('{');
  if (open == std::string::npos) return false;
  // The array's type is named before its opening brace: "short" only in X10 bitmaps.
  const size_t declaration = text.rfind("static", open);
  if (declaration == std::string::npos || text.substr(declaration, open - declaration).find("short") == std::string::npos) {
    return false;
  }
  const unsigned long width = Defined(text, "width");
  const unsigned long height = Defined(text, "height");
  // Larger pictures are for the decoder to refuse.
  if (width == 0 || height == 0 || width > 65535 || height > 65535) return false;
  const size_t rowWords = (width + 15) / 16;
  const size_t rowBytes = (width + 7) / 8;
  // Each word takes at least a digit and a separator in the text, so a picture needing more words
  // than the text has room for is refused before the reserve below.
  if (uint64_t(rowWords) * 2 * height > size) return false;

  std::vector<unsigned long> words;
  words.reserve(rowWords * height);
  const char* p = text.c_str() + open + 1;
  while (words.size() < rowWords * height) {
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)) && *p != '}') ++p;
    // Reaching the closing brace or the end of the text before the picture's words are all read
    // refuses the file.
    if (*p == '\0' || *p == '}') return false;
    char* end = nullptr;
    // Base 0 reads 0x1234 and plain decimals alike; only the low 16 bits are kept.
    words.push_back(std::strtoul(p, &end, 0) & 0xFFFF);
    p = end;
  }
  out = "#define x10_width " + std::to_string(width) + "\n#define x10_height " + std::to_string(height) +
        "\nstatic unsigned char x10_bits[] = {\n";
  static const char HEX[] = "0123456789abcdef";
  for (size_t y = 0; y < height; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      // Example: width 20 gives 2 words and 3 bytes per row. Byte 0 is the low half of word 0,
      // byte 1 its high half and byte 2 the low half of word 1, while the high half of word 1 is
      // dropped.
      const unsigned long word = words[y * rowWords + i / 2];
      const unsigned long byte = i % 2 == 0 ? word & 0xFF : word >> 8;
      out += {'0', 'x', HEX[byte >> 4], HEX[byte & 15], ','};
    }
    out += '\n';
  }
  out += "};\n";
  return true;
}

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor

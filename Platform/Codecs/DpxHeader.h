// The industry header of DPX files, which FFmpeg's encoder leaves out: readers expect the image
// data after the 2048 bytes of the generic and the industry header, and some refuse a file
// without it.
#pragma once

#include "Platform/Pipeline/Blob.h"

namespace Zentor {
namespace Proc {
namespace FF {

// The DPX file with a film and a television header of undefined values after its generic header;
// null when the bytes are not a DPX file of a generic header alone.
BlobPtr WithDpxIndustryHeader(const IBlob& dpx);

}  // namespace FF
}  // namespace Proc
}  // namespace Zentor

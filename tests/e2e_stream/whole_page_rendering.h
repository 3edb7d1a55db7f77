#pragma once

#include "tests/support/decoded_image.h"

#include <string>
#include <vector>

namespace zentu::e2e {

// What the test window shows when it is large enough for its whole page: the window (placed at
// 10,10 by its arguments) started on a private Xvfb screen of `screenSize` ("WxHxD"), captured,
// and its top-left width x height pixels kept, the reference a stitched page is judged against.
test::DecodedImage wholePageRendering(const std::string& screenSize,
                                      const std::vector<std::string>& windowArguments, int width,
                                      int height);

} // namespace zentu::e2e

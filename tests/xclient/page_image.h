#pragma once

#include "tests/support/decoded_image.h"
#include "tests/xclient/page_model.h"

namespace zentu::testwin {

// The page as the test clients draw it, whole: its first `width` columns and all its rows.
test::DecodedImage pageImage(const PageModel& page, int width);

} // namespace zentu::testwin

#pragma once

namespace vantor::test {

// The one QApplication of a test program, on the offscreen platform unless a test run chose
// another; made by the first test that needs widgets.
void ensureQtApplication();

}  // namespace vantor::test

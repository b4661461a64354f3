#pragma once

namespace vantor::test {

// The one QApplication of a test program, on the offscreen platform unless a test run chose
// another; made by the first test that needs widgets.
void ensureQtApplication();

// Points the program's settings at a scratch folder of this test program (made once, removed
// at its end), so that no test reads or writes the user's.
void useScratchSettings();
// Empties them, so that one test's remembered window or export does not reach the next.
void clearSettings();

}  // namespace vantor::test

#pragma once
// An offscreen screen of a given size for tests that judge window sizes.
// Qt's offscreen platform reads its screens from a JSON file named in the
// platform argument; call this before the application object exists, for
// example from a namespace-scope constant of the test file:
//
//     const bool kScreen = testsupport::useOffscreenScreen(1280, 1024);
//
// Returns false (and changes nothing) when another platform than the
// offscreen one is chosen in QT_QPA_PLATFORM.

namespace testsupport {

bool useOffscreenScreen(int width, int height);

} // namespace testsupport

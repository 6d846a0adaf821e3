#pragma once

class QWidget;
class ScreenCaptions;

// Puts the stored screen captions on every target found under `root`: labels beside the header
// boxes, titles of the note grids, and the entry grid `hgrid`'s shown columns and their titles.
// Targets that `root` does not hold are skipped, so the main window and the statistics window
// both call this with themselves.
void applyScreenCaptions(const ScreenCaptions &captions, QWidget &root);

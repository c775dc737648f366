#pragma once

class QFrame;
class QWidget;

// The black panel laid out like the device's screen: status word and clock,
// the image view, the two text lines and the footer.
QFrame *buildPreviewPanel(QWidget *parent);

#pragma once

#include "controls.h"

#include <string>
#include <vector>

// What the handlers may do with the window. Texts are UTF-8.
class Ui {
public:
    virtual ~Ui() = default;

    virtual void setControlEnabled(Control control, bool enabled) = 0;
    // A button's label, a label's or a text field's text.
    virtual void setText(Control control, const std::string &text) = 0;
    // A text field's text, a label's text, or the port selector's current text.
    virtual std::string text(Control control) const = 0;
    // Sets a progress bar and lets the window repaint before returning.
    virtual void setProgress(Control bar, int value) = 0;
    // Replaces the port selector's entries, keeping the current one when still listed.
    virtual void setPorts(const std::vector<std::string> &ports) = 0;
    // Shows the file itself in the preview's image view.
    virtual void showImage(const std::string &path) = 0;
    // A modal box with one text and an OK button; returns once it is dismissed.
    virtual void message(const std::string &text) = 0;
    // The file-open dialog; empty when the operator cancels.
    virtual std::string chooseImageFile() = 0;
};

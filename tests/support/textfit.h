#pragma once

#include <QStringList>

class QWidget;

// Whether what a window shows can be read: the texts that do not fit their labels and buttons.
class TextFit {
public:
    // Each visible label (not word-wrapped) and button of `window` smaller than its text needs (a
    // button: narrower than its size hint or lower than its lines), as
    // "<object name> \"<text>\": <width>x<height> of <needed width>x<needed height>"; empty when all fit.
    static QStringList cut(const QWidget& window);
};

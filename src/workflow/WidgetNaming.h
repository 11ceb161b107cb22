#pragma once

#include <QLatin1String>

// Gives a control the object name tests and style sheets find it by.
template <typename W> W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

#include "platform/ui/icons.h"

#include <QtCore/QHash>

namespace ui {

QIcon standardIcon(QStyle *style, QStyle::StandardPixmap icon)
{
    if (!style)
        return {};
    // Icons by style; a style that goes takes its icons with it.
    static QHash<const QStyle *, QHash<int, QIcon>> cache;
    auto s = cache.find(style);
    if (s == cache.end()) {
        s = cache.insert(style, {});
        QObject::connect(style, &QObject::destroyed, [style] { cache.remove(style); });
    }
    auto i = s->constFind(int(icon));
    if (i == s->cend())
        i = s->insert(int(icon), style->standardIcon(icon));
    return *i;
}

} // namespace ui

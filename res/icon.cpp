#include "res/icon.h"

#include "res/resource.h"

// The resources of a static library are registered by hand.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace vantor::res {

QIcon LoadIcon(int id) {
    if (id != IDR_MAINFRAME) {
        return {};
    }
    static const bool registered = (initResources(), true);
    (void)registered;
    QIcon icon;
    for (const char* size : {"16", "32", "48", "64", "128", "256"}) {
        icon.addFile(QStringLiteral(":/icons/mainframe-%1.png").arg(QLatin1String(size)));
    }
    return icon;
}

}  // namespace vantor::res

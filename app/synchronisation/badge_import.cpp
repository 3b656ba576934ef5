#include "synchronisation/badge_import.h"
#include "services/auto_sync_service.h"
#include <QPushButton>

namespace zolt {

BadgeImport::BadgeImport(QWidget* hote) : QObject(hote), _hote(hote)
{
    auto& sync = AutoSyncService::instance();
    connect(&sync, &AutoSyncService::badgeImportChange, this, &BadgeImport::definir);
    definir(sync.badgeImportVisible());
}

void BadgeImport::definir(bool visible)
{
    if (visible && _hote && !_badge) {
        auto* b = new QPushButton(QStringLiteral("⇩"), _hote);
        b->setObjectName(QStringLiteral("badgeImportInitial"));
        b->setToolTip(QStringLiteral("Importation initiale à faire"));
        b->setAccessibleName(QStringLiteral("Importation initiale à faire"));
        b->setFixedSize(48, 48);
        b->setStyleSheet(QStringLiteral("QPushButton{border-radius:24px;background:#1565c0;color:white;font-size:20px;}"));
        b->move(_hote->width() - 72, _hote->height() - 72);
        b->show();
        b->raise();
        _badge = b;
    } else if (!visible && _badge) {
        _badge->deleteLater();
        _badge = nullptr;
    }
}
}

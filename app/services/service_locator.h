#pragma once
#include <qcoro/qcorotask.h>

namespace zolt {
class DatabaseService;
class PreferencesService;

// The process-wide holder of the preference wrapper and the database gateway.
class ServiceLocator {
public:
    ServiceLocator() = default;   // every instance hands out the same services
    DatabaseService& databaseService() const;
    PreferencesService& preferencesService() const;
    // Preferences first, then the database with its schema run. Logs and rethrows the first error.
    QCoro::Task<> init();
};
}

#pragma once
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include "services/travail_en_fond.h"
#include <QString>
#include <atomic>
#include <exception>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>
#include <variant>

namespace zolt {

// How many reads `lireEnFond` has run, for the checks that a screen's first reads leave the
// window's thread.
inline std::atomic<int> lecturesEnFondFaites{0};

// Runs `lecture` on a connection of its own to the program's database, in a worker of the shared
// pool, once the database is open: for a screen's reads over tables that grow with the shop (a
// branch's 80,000 products summed, a year of sales grouped), which held the window's thread for
// their whole length, and the schema read a fresh connection begins with went with them. The
// connection writes nothing and sees what was committed when it reads. What `lecture` throws is
// thrown here, as the same read on the program's connection would.
template <class F>
QCoro::Task<std::invoke_result_t<F&, SqliteDb&>> lireEnFond(F lecture)
{
    using T = std::invoke_result_t<F&, SqliteDb&>;
    static_assert(!std::is_void_v<T>, "a read gives a value");
    DatabaseService& service = DatabaseService::instance();
    co_await service.init();
    std::variant<T, std::exception_ptr> r = co_await calculerEnFond(
        [chemin = service.chemin(), lecture = std::move(lecture)]() mutable -> std::variant<T, std::exception_ptr> {
            try {
                SqliteDb db;
                db.ouvrir(chemin);
                db.exec(QStringLiteral("PRAGMA query_only = ON"));
                T valeur = lecture(db);
                ++lecturesEnFondFaites;
                return valeur;
            } catch (...) {
                return std::current_exception();
            }
        });
    if (auto* e = std::get_if<std::exception_ptr>(&r)) std::rethrow_exception(*e);
    co_return std::move(std::get<T>(r));
}
}

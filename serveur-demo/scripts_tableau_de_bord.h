#pragma once
#include <QString>

namespace zolt { class SqliteDb; }

namespace demo {
class ServeurDemo;

// The dashboard's scripts: the day's figures, the profits and charges of a period, the payment
// modes, and the company logo image.
namespace tableau {
// The demo's copies of the program's business tables (sales, expenses, treasury, ...), created
// with the program's own definitions; tests write their rows here.
zolt::SqliteDb& base(ServeurDemo& s);
// Where the demo serves a PNG logo, and a path that serves bytes that are no image.
QString adresseLogo(ServeurDemo& s);
QString adresseFauxLogo(ServeurDemo& s);
}
}

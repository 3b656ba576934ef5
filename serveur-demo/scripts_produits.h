#pragma once
namespace zolt { class SqliteDb; }

namespace demo {
class ServeurDemo;
namespace produits {
// The server's store with the tables of the product references (categories, units, locations,
// cost lines) created.
zolt::SqliteDb& base(ServeurDemo& s);
}
}

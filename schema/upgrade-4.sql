-- Version 4, routes: one notes row per route name (duplicates were merged before, per engine).
CREATE UNIQUE INDEX IF NOT EXISTS routen_name ON routen (Route_name);

-- Version 4 on PostgreSQL, before upgrade-4.sql, routes: a customer's Route takes a whole
-- route name; a route's duplicate notes rows become one, their notes joined in row order.
ALTER TABLE Customer ALTER COLUMN Route TYPE VARCHAR(25);
UPDATE routen SET Route_notes = (SELECT string_agg(d.Route_notes, E'\n' ORDER BY d.RouteNRowID) FROM routen d
                                 WHERE d.Route_name = routen.Route_name AND COALESCE(d.Route_notes, '') <> '')
  WHERE RouteNRowID IN (SELECT min(RouteNRowID) FROM routen GROUP BY Route_name HAVING count(*) > 1);
DELETE FROM routen WHERE Route_name IS NOT NULL
  AND RouteNRowID NOT IN (SELECT min(RouteNRowID) FROM routen GROUP BY Route_name);

// dravik-quorin-inspect geo: the address encoding and a lookup on the
// address-search service.
#include "dravik_quorin/geo/geocode.hpp"
#include "inspect.hpp"
#include "support/number_text.hpp"

namespace dravik_quorin_inspect {

int geo_group(Args args) {
  if (args.empty()) return usage_error("geo");
  std::string error;
  auto split = split_args(args.subspan(1), {"--service"}, {}, error);
  if (!split) return usage_error("geo", error);
  // split_args accepts --service for either subcommand, so the empty-options test is what refuses
  // it for urlencode.
  if (args[0] == "urlencode" && split->options.empty() && split->positional.size() == 1) {
    out(dravik_quorin::geo::urlencoded(split->positional[0]));
    return 0;
  }
  if (args[0] == "lookup" && split->positional.size() == 1) {
    // The address is set before the lookup task is created. Without --service the library's
    // current one stays in use, and a repeated option counts with its last value.
    if (auto service = split->value("--service")) dravik_quorin::geo::set_geocoder_url(std::string(*service));
    auto place = run_task(dravik_quorin::geo::geocode(std::string(split->positional[0])));
    // No place found is a result, printed as "none" with exit code 0.
    out(place ? support::format_f64(place->lat) + " " + support::format_f64(place->lon) : "none");
    return 0;
  }
  return usage_error("geo");
}

}  // namespace dravik_quorin_inspect

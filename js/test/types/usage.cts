// The CommonJS declarations, compiled by `npm run test:types`.
import vossfilters = require("vossfilters");

vossfilters.load().then((vf) => {
    const out: Float64Array = vf.wideBandPass(new Float32Array(10), { period: 10 });
    void out;
});

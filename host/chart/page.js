// Draws the chart model that the host simulator wrote into the page: one
// series per entry (the candlesticks first), the markers on the price bars,
// one pane per pane number, and a legend with each series' value at the bar
// under the crosshair. Times are bar numbers; the axis shows each bar's date.
(function () {
  'use strict';
  const model = JSON.parse(document.getElementById('chart-model').textContent);
  const lib = window.LightweightCharts;
  const escape = (text) => String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;');
  const label = (time) => model.labels[time - 1] !== undefined ? model.labels[time - 1] : 'bar ' + time;

  const chart = lib.createChart(document.getElementById('chart'), {
    autoSize: true,
    layout: { background: { color: '#ffffff' }, textColor: '#333333' },
    grid: { vertLines: { color: '#f0f0f0' }, horzLines: { color: '#f0f0f0' } },
    crosshair: { mode: lib.CrosshairMode.Normal },
    localization: { timeFormatter: label },
    timeScale: { tickMarkFormatter: label, rightOffset: 3 },
  });

  // The panes in their order, each kept while its series have no value yet.
  for (let i = 1; i < model.panes; ++i) chart.addPane(true);

  const definitions = { Candlestick: lib.CandlestickSeries, Line: lib.LineSeries, Histogram: lib.HistogramSeries };
  const drawn = [];
  let price = null;
  for (const s of model.series) {
    let options = { title: '', priceLineVisible: false, lastValueVisible: false };
    if (s.type === 'Line') options = Object.assign(options, { color: s.colour, lineWidth: s.title === 'divergence' ? 2 : 1 });
    if (s.type === 'Histogram') options = Object.assign(options, { color: s.colour });
    const series = chart.addSeries(definitions[s.type], options, s.pane);
    series.setData(s.points.map((p) => {
      if (s.type === 'Candlestick') return { time: p[0], open: p[1], high: p[2], low: p[3], close: p[4] };
      if (p.length === 1) return { time: p[0] };
      if (p.length >= 3) return { time: p[0], value: p[1], color: p[2] };
      return { time: p[0], value: p[1] };
    }));
    if (s.type === 'Candlestick') price = series;
    // A band's columns all stand 1 high: the legend shows the reading each carries.
    const readings = new Map(s.points.filter((p) => p.length === 4).map((p) => [p[0], p[3]]));
    drawn.push({ series: series, title: s.title, colour: s.colour || '#333333', readings: readings });
  }

  const markers = lib.createSeriesMarkers(price, model.markers.map((m) => ({
    time: m[0], position: m[1] ? 'aboveBar' : 'belowBar', shape: m[2], color: m[3], text: m[4],
  })));

  const panes = chart.panes();
  // The price pane takes three parts of the height, every pane below one.
  panes[0].setStretchFactor(3);
  for (let i = 1; i < panes.length; ++i) panes[i].setStretchFactor(1);

  // The legend: each named series once (divergence lines are many).
  const legend = document.getElementById('legend');
  const shown = drawn.filter((d) => d.title !== 'divergence');
  const show = (time, data) => {
    const parts = ['<span><b>' + escape(label(time)) + '</b></span>'];
    for (const d of shown) {
      const v = data ? data.get(d.series) : undefined;
      let text = '';
      if (v && v.close !== undefined) text = 'O ' + v.open + ' H ' + v.high + ' L ' + v.low + ' C ' + v.close;
      else if (d.readings.has(time)) text = String(d.readings.get(time));
      else if (v && v.value !== undefined) text = String(v.value);
      parts.push('<span style="color:' + d.colour + '">' + escape(d.title) + ' ' + text + '</span>');
    }
    legend.innerHTML = parts.join('');
  };
  show(model.labels.length, null);
  chart.subscribeCrosshairMove((param) => { if (param.time !== undefined) show(param.time, param.seriesData); });

  // What was drawn, read back from the charting library, for a test.
  window.chartDrawn = {
    series: panes.reduce((n, pane) => n + pane.getSeries().length, 0),
    markers: markers.markers().length,
    panes: panes.length,
  };
})();

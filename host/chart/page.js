// Draws the chart model that the host simulator wrote into the page: the
// candlesticks, one series per entry over the drawn bars (a value per bar,
// null where nothing is drawn), the divergence lines, the markers on the
// price bars, one pane per pane number with its title, a legend with each
// series' value at the bar under the crosshair and a key of the markers.
// Times are the bars' dates and times where the file has them, else bar
// numbers.
(function () {
  'use strict';
  const model = JSON.parse(document.getElementById('chart-model').textContent);
  const lib = window.LightweightCharts;
  const escape = (text) => String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;');
  const bars = model.candles.close.length;

  // The time of each drawn bar, and back.
  const times = new Array(bars);
  if (model.times) {
    let t = model.times.start;
    for (let i = 0; i < bars; ++i) {
      if (i > 0) t += model.times.steps[i - 1] * model.times.unit;
      times[i] = t;
    }
  } else {
    for (let i = 0; i < bars; ++i) times[i] = model.first + i;
  }
  const indexOf = new Map(times.map((t, i) => [t, i]));

  // Labels: the file's date and time, or the bar number.
  const two = (v) => (v < 10 ? '0' : '') + v;
  const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const intraday = model.times && model.times.unit % 86400 !== 0;
  const withSeconds = model.times && model.times.unit % 60 !== 0;
  const dateOf = (t) => new Date(t * 1000);
  const hhmm = (d) => two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) + (withSeconds ? ':' + two(d.getUTCSeconds()) : '');
  const label = (time) => {
    if (!model.times) return model.labels[time - model.first] !== undefined ? model.labels[time - model.first] : 'bar ' + time;
    const d = dateOf(time);
    const day = d.getUTCFullYear() + '-' + two(d.getUTCMonth() + 1) + '-' + two(d.getUTCDate());
    return intraday ? day + ' ' + hhmm(d) : day;
  };
  // Short tick labels by what the tick starts (a year, a month, a day, a
  // time), so they fit the spacing the charting library keeps between ticks.
  const ticksMade = new Set();
  const tick = (time, type) => {
    let text;
    if (!model.times) text = label(time);
    else {
      const d = dateOf(time);
      if (type === lib.TickMarkType.Year) text = String(d.getUTCFullYear());
      else if (type === lib.TickMarkType.Month) text = months[d.getUTCMonth()];
      else if (type === lib.TickMarkType.DayOfMonth) text = d.getUTCDate() + ' ' + months[d.getUTCMonth()];
      else text = hhmm(d);
    }
    ticksMade.add(text);
    return text;
  };
  const longestLabel = model.times ? 8 : model.labels.reduce((n, l) => Math.max(n, l.length), 1);

  const chart = lib.createChart(document.getElementById('chart'), {
    autoSize: true,
    layout: { background: { color: '#ffffff' }, textColor: '#333333' },
    grid: { vertLines: { color: '#f0f0f0' }, horzLines: { color: '#f0f0f0' } },
    crosshair: { mode: lib.CrosshairMode.Normal },
    localization: { timeFormatter: label },
    timeScale: { tickMarkFormatter: tick, tickMarkMaxCharacterLength: longestLabel, rightOffset: 3,
      timeVisible: intraday, secondsVisible: withSeconds },
  });

  // The panes in their order, each kept while its series have no value yet.
  for (let i = 1; i < model.panes; ++i) chart.addPane(true);

  // Prices with as many decimals as the file's prices have.
  const priceFormat = { type: 'price', precision: model.decimals, minMove: Math.pow(10, -model.decimals) };
  const drawn = [];
  const price = chart.addSeries(lib.CandlestickSeries, { priceFormat: priceFormat, priceLineVisible: false, lastValueVisible: false }, 0);
  const c = model.candles;
  price.setData(times.map((t, i) => ([c.open[i], c.high[i], c.low[i], c.close[i]].includes(null) ? { time: t }
    : { time: t, open: c.open[i], high: c.high[i], low: c.low[i], close: c.close[i] })));
  drawn.push({ series: price, title: 'price', colour: '#333333', pane: 0 });

  // Code > 0 green, < 0 red, full for +-1, light otherwise; 0 grey.
  const bandColour = (v) => (v === 1 ? '#26a69a' : v > 0 ? '#b2dfdb' : v === -1 ? '#ef5350' : v < 0 ? '#ffcdd2' : '#eeeeee');
  const lineStyles = [lib.LineStyle.Solid, lib.LineStyle.Dashed, lib.LineStyle.Dotted];
  // A line with gaps where its values are null. The charting library joins
  // the points around a bar without a value and draws each stretch in the
  // colour of the point it starts from, so the bars of a gap, and the last
  // bar before it, are points in the colour 'transparent' (at the last value,
  // leaving the price scale as it is); bars before the first value are left
  // empty.
  const gappedLine = (values) => {
    let last = null;
    return values.map((v, i) => {
      if (v === null && last === null) return { time: times[i] };
      if (v !== null) last = v;
      const ends = v === null || (i + 1 < values.length && values[i + 1] === null);
      return ends ? { time: times[i], value: last, color: 'transparent' } : { time: times[i], value: v };
    });
  };
  for (const s of model.series) {
    const options = { title: '', priceLineVisible: false, lastValueVisible: false, color: s.colour };
    if (s.pane === 0) options.priceFormat = priceFormat;
    let data;
    let series;
    if (s.type === 'line' || s.type === 'path') {
      series = chart.addSeries(lib.LineSeries, Object.assign(options, { lineWidth: 2, lineStyle: lineStyles[s.style] }), s.pane);
      data = s.type === 'path' ? s.bars.map((b, k) => ({ time: times[b], value: s.values[k] })) : gappedLine(s.values);
    } else {
      series = chart.addSeries(lib.HistogramSeries, options, s.pane);
      data = s.values.map((v, i) => (v === null ? { time: times[i] }
        : s.type === 'band' ? { time: times[i], value: 1, color: bandColour(v) } : { time: times[i], value: v }));
    }
    series.setData(data);
    // The legend reads the model's values: a band's columns all stand 1 high,
    // a gap's points carry the last value.
    drawn.push({ series: series, title: s.title, colour: s.colour, pane: s.pane,
      style: s.type === 'line' || s.type === 'path' ? s.style : undefined,
      reading: s.type === 'path' ? null : (i) => s.values[i] });
  }

  // The divergence lines, in as few series as keep them apart: a line joins
  // a series whose last line ended before it starts, the stretch between
  // them transparent.
  const segmentSeries = [];
  for (const [pane, colour, from, a, to, b] of model.segments) {
    let target = segmentSeries.find((s) => s.pane === pane && s.colour === colour && s.end < from);
    if (!target) {
      target = { pane: pane, colour: colour, end: -1, data: [] };
      segmentSeries.push(target);
    }
    target.data.push({ time: times[from], value: a }, { time: times[to], value: b, color: 'transparent' });
    target.end = to;
  }
  for (const s of segmentSeries) {
    const series = chart.addSeries(lib.LineSeries, { title: '', priceLineVisible: false, lastValueVisible: false,
      color: s.colour, lineWidth: 2 }, s.pane);
    series.setData(s.data);
  }

  const kinds = model.markerKinds;
  const markers = lib.createSeriesMarkers(price, model.markers.bars.map((b, k) => {
    const kind = kinds[model.markers.kinds[k]];
    return { time: times[b], position: kind.above ? 'aboveBar' : 'belowBar', shape: kind.shape, color: kind.colour, text: kind.text };
  }));

  const panes = chart.panes();
  // The price pane takes three parts of the height, every pane below one.
  panes[0].setStretchFactor(3);
  for (let i = 1; i < panes.length; ++i) panes[i].setStretchFactor(1);

  // Each pane's title: what it draws.
  const chartElement = document.getElementById('chart');
  const titles = panes.map((pane, i) => {
    const names = drawn.filter((d) => d.pane === i).map((d) => d.title);
    if (model.segments.some((s) => s[0] === i)) names.push('divergence lines');
    const element = document.createElement('div');
    element.className = 'pane-title';
    element.textContent = names.join(', ');
    chartElement.appendChild(element);
    return element;
  });
  const placeTitles = () => {
    const top = chartElement.getBoundingClientRect().top;
    panes.forEach((pane, i) => {
      const cell = pane.getHTMLElement();
      if (cell) titles[i].style.top = (cell.getBoundingClientRect().top - top + 4) + 'px';
    });
  };
  // Placed again whenever the panes may have moved: the chart resized, or
  // laid out on its first frames.
  new ResizeObserver(placeTitles).observe(chartElement);
  chart.timeScale().subscribeSizeChange(placeTitles);
  requestAnimationFrame(() => requestAnimationFrame(placeTitles));

  // The key: one entry per kind of marker, drawn as on the chart.
  const symbols = { arrowUp: '\u25b2', arrowDown: '\u25bc', circle: '\u25cf', square: '\u25a0' };
  const used = new Set(model.markers.kinds);
  document.getElementById('key').innerHTML = kinds.map((k, i) => (used.has(i) ? '<span class="marker-key" data-kind="' + i +
    '"><b style="color:' + k.colour + '">' + symbols[k.shape] + '</b> ' + escape((k.text ? k.text + ': ' : '') + k.source) +
    (k.above ? ' (above)' : ' (below)') + '</span>' : '')).join('');

  // The legend: each series once, with its value at the bar under the crosshair.
  const legend = document.getElementById('legend');
  const dash = ['\u2501', '\u254d', '\u2508'];
  const show = (time, data) => {
    const parts = ['<span><b>' + escape(label(time)) + '</b></span>'];
    for (const d of drawn) {
      const v = data ? data.get(d.series) : undefined;
      let text = '';
      if (v && v.close !== undefined) text = 'O ' + v.open + ' H ' + v.high + ' L ' + v.low + ' C ' + v.close;
      else if (d.reading) text = indexOf.has(time) && d.reading(indexOf.get(time)) !== null ? String(d.reading(indexOf.get(time))) : '';
      else if (v && v.value !== undefined) text = String(v.value);
      const swatch = d.style !== undefined ? dash[d.style] + ' ' : '';
      parts.push('<span style="color:' + d.colour + '">' + swatch + escape(d.title) + ' ' + text + '</span>');
    }
    legend.innerHTML = parts.join('');
  };
  show(times[bars - 1], null);
  chart.subscribeCrosshairMove((param) => { if (param.time !== undefined) show(param.time, param.seriesData); });

  // What was drawn, read back from the charting library, and a way to look
  // at given bars, for a test.
  const lines = drawn.filter((d) => d.style !== undefined);
  window.chartDrawn = {
    series: panes.reduce((n, pane) => n + pane.getSeries().length, 0),
    markers: markers.markers().length,
    panes: panes.length,
    first: model.first,
    bars: bars,
    divergences: model.segments.length,
    divergenceSeries: segmentSeries.length,
    kinds: kinds,
    markerKinds: Array.from(used),
    seriesColours: model.series.map((s) => ({ title: s.title, pane: s.pane, colour: s.colour, type: s.type })),
    lines: lines.map((d) => ({ title: d.title, pane: d.pane, colour: d.colour })),
    priceText: price.priceFormatter().format(c.close[bars - 1]),
    ticks: () => Array.from(ticksMade),
  };
  window.chartView = {
    show: (from, to) => chart.timeScale().setVisibleLogicalRange({ from: from, to: to }),
    x: (index) => chart.timeScale().logicalToCoordinate(index),
    values: (k) => model.series[k].values,
    segments: () => model.segments,
    paneTops: () => panes.map((p) => p.getHTMLElement().getBoundingClientRect().top),
    paneHeights: () => panes.map((p) => p.getHeight()),
    timeAxisHeight: () => chart.timeScale().height(),
    plotWidth: () => chart.timeScale().width(),
  };
})();

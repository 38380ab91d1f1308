// Runs the tool off the page's thread, so that the page stays responsive on
// a large input. A message {id, input, options} gets {id, result} back, or
// {id, failure} when the run itself threw.
self.onmessage = async (event) => {
  const {id, input, options} = event.data;
  try {
    const result = await run(input, options);
    self.postMessage({id, result}, [result.report.buffer]);
  } catch (error) {
    self.postMessage({id, failure: String(error)});
  }
};
